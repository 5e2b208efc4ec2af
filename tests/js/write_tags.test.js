'use strict';
// writeTags and writeTagsToBuffer over every fixture of every type whose
// writing is built, with a table of records: the two forms give the same
// bytes and leave their arguments alone, the audio decodes as before, and
// mutagen, exiftool and our own reading see what the record says.

const test = require('node:test');
const { addon } = require('./support/addon.js');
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
