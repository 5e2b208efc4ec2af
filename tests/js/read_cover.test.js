'use strict';
// readCoverImageFromFile and readCoverImageFromBuffer over the ID3v2-family
// fixtures: the bytes of the first CoverFront picture, or null. The file form
// reads through the file as readTags does; a failure of the file itself is
// "Failed to read file: " and the system's text.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { pictures } = require('./support/id3_records.js');
const {
  MISSING_TEXT,
  DIRECTORY_TEXT,
  NUL_TEXT,
  DIRECTORY,
  MISSING,
  WITH_NUL,
} = require('./support/id3_sources.js');

async function assertCover(relative, expected) {
  const fromFile = await addon.readCoverImageFromFile(fixture(relative));
  const fromBuffer = await addon.readCoverImageFromBuffer(fixtureBytes(relative));
  for (const [form, cover] of [['file', fromFile], ['buffer', fromBuffer]]) {
    if (expected === null) {
      assert.strictEqual(cover, null, `${relative} from ${form}`);
    } else {
      assert.ok(Buffer.isBuffer(cover), `${relative} from ${form} gives a Buffer`);
      assert.deepStrictEqual(cover, expected, `${relative} from ${form}`);
    }
  }
}

describe('the front cover', () => {
  for (const [relative, expected] of [
    ['mp3/v24-full.mp3', pictures.red],
    ['mp3/apic-artist-then-front.mp3', pictures.red],
    ['mp3/apic-two-front.mp3', pictures.yellow],
    ['mp3/apic-mime-webp.mp3', pictures.yellow],
    ['mp3/v22-pic-png-jpg.mp3', pictures.blue],
    ['mp3/v23-unsync.mp3', pictures.blue],
    ['mp3/v24-frame-unsync.mp3', pictures.blue],
    ['mp3/v23-compressed-frame.mp3', pictures.yellow],
    ['mp3/v24-compressed-frame.mp3', pictures.green],
    ['aac/id3v24-and-id3v1.aac', pictures.red],
    ['wav/id3-chunk-by-mutagen.wav', pictures.red],
    ['aiff/aifc-id3-chunk.aifc', pictures.blue],
  ]) {
    test(relative, () => assertCover(relative, expected));
  }
});

describe('no front cover gives null', () => {
  for (const relative of [
    'mp3/apic-only-other.mp3',
    'mp3/apic-type-200.mp3',
    'mp3/v24-truncated-apic.mp3',
    'mp3/trck-x.mp3',
    'mp3/id3v1-only.mp3',
    'mp3/apev2-only.mp3',
    'wav/list-info-only.wav',
    'aiff/text-chunks-only.aiff',
  ]) {
    test(relative, () => assertCover(relative, null));
  }
});

describe('sources that give no cover fail', () => {
  const failure = (message) => ({ code: 'GenericFailure', message });
  const fileCases = [
    ['a directory', DIRECTORY, `Failed to read file: ${DIRECTORY_TEXT}`],
    ['a missing path', MISSING, `Failed to read file: ${MISSING_TEXT}`],
    ['a path with a NUL', WITH_NUL, `Failed to read file: ${NUL_TEXT}`],
    ['an empty file', fixture('misc/empty.mp3'), 'Failed to read audio file'],
    ['a text file', fixture('misc/text.txt'), 'Failed to read audio file'],
    ['an unreadable tag', fixture('mp3/v25-tag-fails.mp3'), 'Failed to read audio file'],
    // Bytes that end too soon are damaged content, not a failure of the file.
    ['a file that ends inside its tag', fixture('mp3/truncated-tag-fails.mp3'),
      'Failed to read audio file'],
    // Only regular files are read: a device is refused at the open, before
    // anything is read from it.
    ['an endless character device', '/dev/zero',
      'Failed to read file: No such device or address (os error 6)'],
    // It opens, but the system refuses the first read.
    ['a read the system refuses', '/proc/self/mem',
      'Failed to read file: Input/output error (os error 5)'],
  ];
  for (const [name, path, message] of fileCases) {
    test(`readCoverImageFromFile: ${name}`, () =>
      assert.rejects(addon.readCoverImageFromFile(path), failure(message)));
  }
  const bufferCases = [
    ['an empty Buffer', Buffer.alloc(0)],
    ['text', fixtureBytes('misc/text.txt')],
    ['an unreadable tag', fixtureBytes('mp3/v25-tag-fails.mp3')],
  ];
  for (const [name, bytes] of bufferCases) {
    test(`readCoverImageFromBuffer: ${name}`, () =>
      assert.rejects(addon.readCoverImageFromBuffer(bytes), failure('Failed to read audio file')));
  }
});
