'use strict';
// Files as ordinary taggers write them (made by tools/fixtures/real_taggers.sh):
// the artist read from the single-artist frames and fields when there is no
// artist list, Vorbis track and disc numbers written as "n/m", APE values
// separated by NUL, iTunes' machine comments, MP4 cover art, APE tags of 130
// to 132 bytes at the end of the file, and an Ogg stream of a codec that is
// not read. Every record from a path and from a Buffer.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { assertRecord, readBoth, tagged } = require('./support/records.js');

const red = fixtureBytes('misc/red-8x8.png');

// The title that real_taggers_mutagen.py writes to fill an APE tag of `size`
// bytes: the two 32-byte blocks and the item's 14 bytes of fields leave the rest.
function sizedTitle(size) {
  const room = size - 64 - 14;
  return `${size}-byte tag `.repeat(room).slice(0, room);
}

const kid3Record = (title, extra = {}) => tagged({
  title,
  artists: ['Earth, Wind & Fire'],
  year: 2001,
  track: { no: 2, of: 8 },
  ...extra,
});

const cases = [
  // ID3v2: TPE1 is the artist when there is no TXXX ARTISTS frame, a comma
  // and all; each NUL-separated TPE1 value is one artist.
  ['mp3/kid3-single-artist-with-comma.mp3', kid3Record('Kid3 MP3', { disc: { no: 1, of: 2 } })],
  ['mp3/eyed3-artist-and-cover.mp3', tagged({
    title: 'Eye MP3',
    artists: ['Eye Solo'],
    image: { data: red, picType: 'CoverFront', mimeType: 'image/png', description: 'front' },
    allImages: [{ data: red, picType: 'CoverFront', mimeType: 'image/png', description: 'front' }],
  })],
  ['mp3/mid3v2-two-artist-values.mp3', tagged({ title: 'Mid MP3', artists: ['One', 'Two'] })],
  ['mp3/id3v2-tool-artist.mp3', tagged({ title: 'Id3lib MP3', artists: ['Id3lib Artist'],
    track: { no: 4 } })],
  ['mp3/ffmpeg-artist-and-track.mp3', tagged({ title: 'FF MP3', artists: ['FF Artist'],
    track: { no: 3, of: 7 } })],
  // iTunNORM and iTunSMPB come first; the comment is the frame after them.
  ['mp3/eyed3-itunes-comments.mp3', tagged({ title: 'iTunes style', comment: 'Real comment' })],

  // Vorbis comments: TRACKNUMBER=2/8 and DISCNUMBER=1/2 give number and total.
  ['flac/kid3-tracknumber-n-of-m.flac', kid3Record('Kid3 FLAC', { disc: { no: 1, of: 2 } })],
  ['flac/ffmpeg-tracknumber-n-of-m.flac', tagged({ artists: ['FF FLAC'], track: { no: 2, of: 8 },
    disc: { no: 1, of: 2 } })],
  // A total field gives the total, even one without a number (DISCTOTAL=none).
  ['flac/metaflac-n-of-m-beside-total-fields.flac', tagged({ track: { no: 2, of: 10 },
    disc: { no: 1 } })],
  // One artist per ARTIST field, never split at its comma.
  ['flac/metaflac-two-artist-fields.flac', tagged({ artists: ['First, Artist', 'Second'] })],
  ['ogg/oggenc-tracknumber-n-of-m.ogg', tagged({ title: 'Oggenc Title',
    artists: ['Oggenc Artist'], track: { no: 2, of: 8 }, disc: { no: 1, of: 2 } })],
  ['ogg/vorbiscomment-n-of-m-beside-totaltracks.ogg', tagged({ artists: ['Vc Artist'],
    track: { no: 4, of: 6 } })],
  ['opus/ffmpeg-tracknumber-n-of-m.opus', tagged({ artists: ['FF Opus'], track: { no: 3, of: 9 } })],

  // MP4: ©ART is the artist; covr pictures are front covers.
  ['m4a/kid3-single-artist-with-comma.m4a', kid3Record('Kid3 M4A')],
  ['m4a/atomicparsley-artist-and-artwork.m4a', tagged({
    title: 'AP Title',
    artists: ['AP Artist'],
    image: { data: red, picType: 'CoverFront', mimeType: 'image/png' },
    allImages: [{ data: red, picType: 'CoverFront', mimeType: 'image/png' }],
  })],
  ['m4a/exiftool-artist.m4a', tagged({ title: 'Exif Title', artists: ['Exif Artist'] })],
  ['m4a/ffmpeg-artist-and-track.m4a', tagged({ title: 'FF M4A', artists: ['FF Artist'],
    track: { no: 4, of: 10 } })],

  // APE: "Artist" is the artist; NUL separates values, each an item of its
  // own (the first title counts, both artists and album artists enter the
  // lists, a trailing NUL adds nothing).
  ['wv/kid3-131-byte-tag.wv', tagged({ title: 'A tag of 131 bytes', artists: ['Kid'],
    year: 2024 })],
  ['wv/wavpack-artist-only.wv', tagged({ title: 'Wv Title', artists: ['Wv Solo'] })],
  ['wv/mutagen-nul-separated-values.wv', tagged({
    title: 'First title',
    artists: ['Ape A', 'Ape B'],
    track: { no: 5, of: 9 },
    albumArtists: ['Band X', 'Band Y'],
    comment: 'Ends with NUL',
  })],
  ['mpc/kid3-single-artist-with-comma.mpc', kid3Record('Kid3 MPC')],
  ['ape/kid3-artist-added.ape', tagged({ title: 'Old layout', artists: ['Earth, Wind & Fire'],
    year: 2001, track: { no: 7 }, albumArtists: ['Old Band'] })],

  // APE tags that end the file; at 131 bytes the "TAG" of the header's
  // "APETAGEX" lies where an ID3v1 tag would start.
  ...[130, 131, 132].flatMap((size) => ['ape', 'mpc', 'wv'].map((type) =>
    [`${type}/ape-tag-${size}-bytes.${type}`, tagged({ title: sizedTitle(size) })])),
  // An MP3's APE tag is not its primary tag: nothing to read, and no failure.
  ...[130, 131, 132].map((size) => [`mp3/ape-tag-${size}-bytes.mp3`, {}]),
];

test('reads what ordinary taggers write', async (t) => {
  for (const [relative, expected] of cases) {
    await t.test(relative, async () => {
      assertRecord(await readBoth(relative), expected);
    });
  }
});

test('the cover functions find MP4 cover art and the first front cover', async (t) => {
  for (const [relative, expected] of [
    ['m4a/atomicparsley-artist-and-artwork.m4a', red],
    ['mp3/eyed3-artist-and-cover.mp3', red],
    ['m4a/kid3-single-artist-with-comma.m4a', null],
  ]) {
    await t.test(relative, async () => {
      assert.deepStrictEqual(await addon.readCoverImageFromFile(fixture(relative)), expected);
      assert.deepStrictEqual(await addon.readCoverImageFromBuffer(fixtureBytes(relative)),
        expected);
    });
  }
});

test('an Ogg stream of a codec that is not read fails, never read as MPEG', async () => {
  const relative = 'ogg/flac-in-ogg-fails.oga';
  const failure = { code: 'GenericFailure', message: 'Failed to read audio file' };
  await assert.rejects(addon.readTags(fixture(relative)), failure);
  await assert.rejects(addon.readTagsFromBuffer(fixtureBytes(relative)), failure);
  await assert.rejects(addon.readCoverImageFromFile(fixture(relative)), failure);
  await assert.rejects(addon.readCoverImageFromBuffer(fixtureBytes(relative)), failure);
});
