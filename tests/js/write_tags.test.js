'use strict';
// writeTags and writeTagsToBuffer over every fixture of every type whose
// writing is built, with a table of records: the two forms give the same
// bytes and leave their arguments alone, the audio decodes as before, and
// mutagen, exiftool and our own reading see what the record says.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixtureBytes } = require('./support/addon.js');
const { RECORDS, expectedAfterWrite } = require('./support/write_records.js');
const { proveWrites } = require('./support/write_harness.js');

const cases = RECORDS.map(({ name, tags }) => ({
  name,
  tags,
  run: {
    buffer: (bytes) => addon.writeTagsToBuffer(bytes, tags),
    file: (file) => addon.writeTags(file, tags),
  },
  expect: (before, type) => expectedAfterWrite(before, tags, type.pictures),
  refusal: 'Failed to write audio to buffer: ',
  probe: name === 'full record',
}));

test('writing each record into every fixture', (t) => proveWrites(t, cases));

// An empty ID3v2 tag, then a tag whose header our ID3v2 reader refuses
// (version 5), which reading skips: a save removes both, leaving "fLaC" first.
test('FLAC saves drop the tags repeated behind an empty leading ID3v2 tag', async () => {
  const flac = fixtureBytes('flac/vendor-only.flac');
  const empty = Buffer.from([0x49, 0x44, 0x33, 4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0]);
  const refused = Buffer.from([0x49, 0x44, 0x33, 5, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4]);
  const bytes = Buffer.concat([empty, refused, flac]);
  assert.deepStrictEqual(await addon.readTagsFromBuffer(bytes),
    await addon.readTagsFromBuffer(flac));
  // As saves of the FLAC data alone, byte for byte.
  const written = await addon.writeTagsToBuffer(bytes, { title: 'x' });
  assert.deepStrictEqual(written, await addon.writeTagsToBuffer(flac, { title: 'x' }));
  assert.equal((await addon.readTagsFromBuffer(written)).title, 'x');
  assert.deepStrictEqual(await addon.clearTagsToBuffer(bytes), await addon.clearTagsToBuffer(flac));
});
