'use strict';
// What every read promises besides its result: the caller's Buffer and the
// file stay as they were, the type comes from the content, and sources that
// are no audio file fail with the fixed messages.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { FULL_RECORD, pictures, assertReadsAs } = require('./support/id3_records.js');
const { coverBytes, mp3WithCover } = require('./support/cover_sources.js');
const {
  MISSING_TEXT,
  NUL_TEXT,
  DIRECTORY,
  MISSING,
  WITH_NUL,
} = require('./support/id3_sources.js');

// Fixtures whose reading undoes unsynchronisation, decompresses, walks chunks,
// or fails: a reader that worked in place on its input would show here.
const SOURCES = [
  'mp3/v24-full.mp3',
  'mp3/v23-unsync.mp3',
  'mp3/v24-frame-unsync.mp3',
  'mp3/v23-compressed-frame.mp3',
  'mp3/v24-compressed-frame.mp3',
  'mp3/v22-pic-png-jpg.mp3',
  'aac/id3v24-and-id3v1.aac',
  'wav/id3-chunk-by-mutagen.wav',
  'aiff/aifc-id3-chunk.aifc',
  'mp3/v25-tag-fails.mp3',
];

describe("the caller's Buffer is unchanged", () => {
  for (const relative of SOURCES) {
    test(relative, async () => {
      for (const read of [addon.readTagsFromBuffer, addon.readCoverImageFromBuffer]) {
        const bytes = fixtureBytes(relative);
        const original = Buffer.from(bytes);
        await Promise.allSettled([read(bytes)]);
        assert.deepStrictEqual(bytes, original, `${read.name} ${relative}`);
      }
    });
  }

  test('pictures handed back are not views of the caller\'s Buffer', async () => {
    const bytes = fixtureBytes('mp3/v24-full.mp3');
    const original = Buffer.from(bytes);
    const record = await addon.readTagsFromBuffer(bytes);
    const cover = await addon.readCoverImageFromBuffer(bytes);
    record.image.data.fill(0);
    record.allImages[0].data.fill(0);
    cover.fill(0);
    assert.deepStrictEqual(bytes, original);
  });

  test('image and the first of allImages are separate copies', async () => {
    const record = await addon.readTagsFromBuffer(fixtureBytes('mp3/v24-full.mp3'));
    record.image.data.fill(0);
    assert.deepStrictEqual(record.allImages[0].data, pictures.red);
  });

  // Small pictures are copied into their Buffers, larger ones viewed where
  // they were read: either way the two Buffers of a front cover, and those
  // of the next reads, hold their own bytes.
  test('covers small and large keep their own bytes in image, allImages and the next reads', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-cover-sizes-'));
    try {
      for (const size of [1, 32 * 1024 - 1, 32 * 1024, 150 * 1024]) {
        const bytes = mp3WithCover(size, 1);
        const file = path.join(dir, `cover-${size}.mp3`);
        fs.writeFileSync(file, bytes);
        const records = [await addon.readTags(file), await addon.readTagsFromBuffer(bytes)];
        const covers = [await addon.readCoverImageFromFile(file),
          await addon.readCoverImageFromBuffer(bytes)];
        for (const record of records) record.image.data.fill(0);
        for (const cover of covers) cover.fill(1);
        const expected = coverBytes(size, 1);
        for (const record of records) {
          assert.ok(record.allImages[0].data.equals(expected), `allImages[0] of ${size} bytes`);
        }
        const again = [await addon.readTags(file), await addon.readTagsFromBuffer(bytes)];
        for (const record of again) {
          assert.ok(record.image.data.equals(expected), `image of ${size} bytes read again`);
        }
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('the file is unchanged', () => {
  let dir;
  before(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-read-'));
  });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  const OLD = new Date('2001-02-03T04:05:06Z');
  for (const relative of SOURCES) {
    test(relative, async () => {
      const copy = path.join(dir, relative.replace('/', '-'));
      fs.copyFileSync(fixture(relative), copy);
      fs.utimesSync(copy, OLD, OLD);
      const original = fs.readFileSync(copy);
      await Promise.allSettled([addon.readTags(copy), addon.readCoverImageFromFile(copy)]);
      assert.deepStrictEqual(fs.readFileSync(copy), original);
      assert.strictEqual(fs.statSync(copy).mtimeMs, OLD.getTime());
    });
  }
});

describe('the file type comes from the content', () => {
  test('an MP3 named .flac reads as MP3', async () => {
    await assertReadsAs('misc/mp3-named.flac', FULL_RECORD);
    assert.deepStrictEqual(
      await addon.readCoverImageFromFile(fixture('misc/mp3-named.flac')),
      pictures.red,
    );
  });
});

describe('sources that are no audio file fail', () => {
  const failure = (message) => ({ code: 'GenericFailure', message });
  const pathCases = [
    // A directory opens but cannot be read.
    ['a directory', DIRECTORY, 'Failed to guess file type'],
    ['a missing path', MISSING, `Failed to open file: ${MISSING_TEXT}`],
    ['a path with a NUL', WITH_NUL, `Failed to open file: ${NUL_TEXT}`],
    ['an empty file', fixture('misc/empty.mp3'), 'Failed to read audio file'],
    ['a text file', fixture('misc/text.txt'), 'Failed to read audio file'],
  ];
  for (const [name, source, message] of pathCases) {
    test(`readTags: ${name}`, () => assert.rejects(addon.readTags(source), failure(message)));
  }
  const bufferCases = [
    ['an empty Buffer', Buffer.alloc(0)],
    ['text', fixtureBytes('misc/text.txt')],
  ];
  for (const [name, bytes] of bufferCases) {
    test(`readTagsFromBuffer: ${name}`, () =>
      assert.rejects(addon.readTagsFromBuffer(bytes), failure('Failed to read audio file')));
  }
});

describe('reads running at once', () => {
  test('many reads of one file and one Buffer give the same record', async () => {
    const relative = 'mp3/v24-full.mp3';
    const bytes = fixtureBytes(relative);
    const reads = [];
    for (let i = 0; i < 16; i += 1) {
      reads.push(addon.readTags(fixture(relative)), addon.readTagsFromBuffer(bytes));
    }
    for (const record of await Promise.all(reads)) assert.deepStrictEqual(record, FULL_RECORD);
  });
});
