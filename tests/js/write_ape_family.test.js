'use strict';
// Writing, clearing and cover writing for Monkey's Audio, Musepack and
// WavPack, whose primary tag is an APE tag at the end: the record read back,
// the file form and the buffer form giving the same bytes, the number/total
// items and no pictures (the leading ID3v2 tag: write_leading_id3v2.test.js).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { assertRecord } = require('./support/records.js');

const png = fixtureBytes('misc/red-8x8.png');

function scratchCopy(t, relative) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-ape-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, path.basename(relative));
  fs.copyFileSync(fixture(relative), file);
  return file;
}

// Runs one operation both ways on a fixture; both must give the same bytes,
// and the caller's Buffer must stay as it was.
async function both(t, relative, operation) {
  const bytes = fixtureBytes(relative);
  const before = Buffer.from(bytes);
  const file = scratchCopy(t, relative);
  const forms = {
    write: [(b, tags) => addon.writeTagsToBuffer(b, tags), (f, tags) => addon.writeTags(f, tags)],
    clear: [(b) => addon.clearTagsToBuffer(b), (f) => addon.clearTags(f)],
    cover: [(b, p) => addon.writeCoverImageToBuffer(b, p), (f, p) => addon.writeCoverImageToFile(f, p)],
  }[operation.kind];
  const fromBuffer = await forms[0](bytes, operation.argument);
  await forms[1](file, operation.argument);
  assert.deepStrictEqual(bytes, before, 'the caller\'s Buffer changed');
  assert.deepStrictEqual(fs.readFileSync(file), fromBuffer, 'file and buffer forms differ');
  return fromBuffer;
}

const everyField = {
  title: 'New Title',
  artists: ['Ann', 'Bob'],
  album: 'New Album',
  year: 2024,
  genre: 'Jazz',
  track: { no: 3, of: 12 },
  albumArtists: ['The Band', 'Guest'],
  comment: 'New comment',
  disc: { no: 1, of: 2 },
};

const files = [
  'ape/v3990-tags.ape',
  'ape/apev2-before-id3v1.ape',
  'mpc/sv8-tags.mpc',
  'mpc/sv7-tags.mpc',
  'wv/tags.wv',
  'wv/apev1-footer-only.wv',
  'wv/no-tag.wv',
];

for (const relative of files) {
  test(`${relative}: every field is written and reads back`, async (t) => {
    const saved = await both(t, relative, { kind: 'write', argument: everyField });
    assertRecord(await addon.readTagsFromBuffer(saved), everyField);
  });

  test(`${relative}: a clear leaves no APE tag`, async (t) => {
    const saved = await both(t, relative, { kind: 'clear' });
    assertRecord(await addon.readTagsFromBuffer(saved), {});
    assert.equal(saved.includes('APETAGEX'), false);
  });
}

test('track and disc parts: the part not given keeps the file\'s value', async (t) => {
  const cases = [
    // v3990-tags.ape holds Track 3/12 and Disc 1/2.
    ['ape/v3990-tags.ape', { track: { no: 5 } }, { track: { no: 5, of: 12 }, disc: { no: 1, of: 2 } }],
    ['ape/v3990-tags.ape', { disc: { of: 3 } }, { track: { no: 3, of: 12 }, disc: { no: 1, of: 3 } }],
    // No Track item: a total alone is stored as /12.
    ['wv/no-tag.wv', { track: { of: 12 } }, { track: { of: 12 }, disc: undefined }],
  ];
  for (const [relative, tags, expected] of cases) {
    const saved = await both(t, relative, { kind: 'write', argument: tags });
    const read = await addon.readTagsFromBuffer(saved);
    assert.deepStrictEqual({ track: read.track, disc: read.disc }, expected, relative);
  }
  const saved = await both(t, 'wv/no-tag.wv', { kind: 'write', argument: { track: { of: 12 } } });
  assert.ok(saved.includes(Buffer.from('Track\0/12')), 'a total alone is /12');
});

test('APE-family files keep no pictures from the record, and keep their binary cover items',
  async (t) => {
    const image = { data: png, picType: 'CoverFront' };
    for (const [kind, argument] of [
      ['write', { image, title: 'T' }],
      ['write', { allImages: [image], title: 'T' }],
      ['write', { allImages: [] }],
      ['cover', png],
    ]) {
      // wv/tags.wv holds a binary "Cover Art (Front)" item.
      const saved = await both(t, 'wv/tags.wv', { kind, argument });
      const read = await addon.readTagsFromBuffer(saved);
      assert.equal(read.image, undefined);
      assert.equal(read.allImages, undefined);
      assert.equal(await addon.readCoverImageFromBuffer(saved), null);
      assert.ok(saved.includes('Cover Art (Front)'), `${kind}: the binary item is kept`);
    }
  });

