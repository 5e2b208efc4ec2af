'use strict';
// Only real audio files are read as audio, and only they are written. Files
// that hold an MPEG frame sync by chance (Sony Wave64, ffmpeg's JPEG, GIF
// and ICO pictures, an M4A whose ftyp is damaged) fail in every function with
// the content's message and are never changed; RF64 and BW64 files, whose
// 0xFFFFFFFF sizes once made them look like MPEG audio too, are WAV: read,
// written and cleared through the path and the Buffer forms.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { copyOf, failureOf: rejection, scratchDirs } = require('./support/scratch.js');

const NOT_AUDIO = 'Failed to read audio file';
const COVER = 'Failed to write cover image to buffer: ';

const NOT_OURS = [
  'misc/w64-by-ffmpeg.w64',
  'misc/ffmpeg-8x8.jpg',
  'misc/ffmpeg-8x8.gif',
  'misc/ffmpeg-8x8.ico',
  'misc/m4a-ftyp-damaged.m4a',
];

const picture = fixtureBytes('misc/red-8x8.png');
const record = { title: 'never written', artists: ['Nobody'] };

const scratchDir = scratchDirs('not-audio');
const scratchCopy = (t, relative) => copyOf(scratchDir(t), relative);

// Every function over one input: [name, call, expected message].
function calls(file, input) {
  return [
    ['readTags', () => addon.readTags(file), NOT_AUDIO],
    ['readTagsFromBuffer', () => addon.readTagsFromBuffer(input), NOT_AUDIO],
    ['readCoverImageFromFile', () => addon.readCoverImageFromFile(file), NOT_AUDIO],
    ['readCoverImageFromBuffer', () => addon.readCoverImageFromBuffer(input), NOT_AUDIO],
    ['writeTags', () => addon.writeTags(file, record), NOT_AUDIO],
    ['writeTagsToBuffer', () => addon.writeTagsToBuffer(input, record), NOT_AUDIO],
    ['clearTags', () => addon.clearTags(file), NOT_AUDIO],
    ['clearTagsToBuffer', () => addon.clearTagsToBuffer(input), NOT_AUDIO],
    ['writeCoverImageToFile', () => addon.writeCoverImageToFile(file, picture), COVER + NOT_AUDIO],
    ['writeCoverImageToBuffer', () => addon.writeCoverImageToBuffer(input, picture),
      COVER + NOT_AUDIO],
  ];
}

test('files with a chance frame sync fail in every function and stay as they were', async (t) => {
  for (const relative of NOT_OURS) {
    const original = fixtureBytes(relative);
    const file = scratchCopy(t, relative);
    // An mtime well in the past, so that any write shows, whatever the
    // file system's timestamp resolution.
    const past = new Date('2001-02-03T04:05:06Z');
    fs.utimesSync(file, past, past);
    const before = fs.statSync(file, { bigint: true });
    const input = Buffer.from(original);
    for (const [name, call, message] of calls(file, input)) {
      assert.deepStrictEqual(await rejection(call()), { code: 'GenericFailure', message },
        `${relative}: ${name}`);
      const after = fs.statSync(file, { bigint: true });
      assert.equal(after.mtimeNs, before.mtimeNs, `${relative}: ${name} left the mtime`);
      assert.ok(fs.readFileSync(file).equals(original), `${relative}: ${name} left the bytes`);
    }
    assert.ok(input.equals(original), `${relative}: the Buffer is unchanged`);
  }
});

test('RF64 and BW64 are WAV: read, written and cleared, from a path and a Buffer', async (t) => {
  const cases = [
    ['wav/rf64-by-ffmpeg.wav', {}],
    ['wav/bw64-patched-from-rf64.wav', {}],
    ['wav/rf64-piped-by-ffmpeg.wav', {}],
    ['wav/rf64-id3-chunk-appended.wav', { title: 'RF64 Title', artists: ['RF64 Artist'],
      album: 'RF64 Album', track: { no: 2, of: 5 }, albumArtists: [] }],
  ];
  const written = { title: 'New', artists: ['One'], year: 2024, track: { no: 1, of: 2 } };
  for (const [relative, stored] of cases) {
    const expected = { ...stored, ...written, albumArtists: [] };
    const original = fixtureBytes(relative);
    assert.deepStrictEqual(await addon.readTags(fixture(relative)), stored, relative);
    assert.deepStrictEqual(await addon.readTagsFromBuffer(original), stored, relative);

    const fromBuffer = await addon.writeTagsToBuffer(original, written);
    assert.deepStrictEqual(await addon.readTagsFromBuffer(fromBuffer), expected, relative);
    assert.equal(fromBuffer.subarray(0, 4).toString('latin1'), original.subarray(0, 4)
      .toString('latin1'), `${relative}: the magic stays`);

    const file = scratchCopy(t, relative);
    await addon.writeTags(file, written);
    assert.ok(fs.readFileSync(file).equals(fromBuffer), `${relative}: path and Buffer agree`);
    await addon.writeCoverImageToFile(file, picture);
    assert.ok((await addon.readCoverImageFromFile(file)).equals(picture), relative);

    await addon.clearTags(file);
    assert.deepStrictEqual(await addon.readTags(file), {}, `${relative}: cleared`);
    const cleared = await addon.clearTagsToBuffer(original);
    assert.deepStrictEqual(await addon.readTagsFromBuffer(cleared), {}, relative);
    // The tag chunk goes and the ds64 form size comes back: the file as
    // ffmpeg wrote it before the chunk was appended.
    const untagged = relative === 'wav/rf64-id3-chunk-appended.wav'
      ? fixtureBytes('wav/rf64-by-ffmpeg.wav') : original;
    assert.ok(cleared.equals(untagged), `${relative}: a clear leaves the untagged file`);
  }
});
