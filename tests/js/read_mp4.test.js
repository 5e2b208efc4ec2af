'use strict';
// Reading the ilst of MP4/M4A fixtures (made by tools/fixtures/other_formats.sh):
// the whole record per file, from a path and from a Buffer, and the front
// cover: MP4 stores no picture type, and every covr picture is a front cover.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { assertRecord, readBoth } = require('./support/records.js');

// covr pictures: always front covers, the MIME type from the data atom's
// type code, no description.
function cover(name, mimeType) {
  const image = { data: fixtureBytes(`m4a/pictures/${name}`), picType: 'CoverFront' };
  if (mimeType !== undefined) image.mimeType = mimeType;
  return image;
}

// Both layouts carry the same items, written by mutagen.
const fullRecord = {
  title: 'MP4 Title ✓',
  artists: ['Ann, Ben'],
  album: 'MP4 Album',
  year: 2012,
  genre: 'Electronic',
  track: { no: 5, of: 12 },
  albumArtists: ['MP4 Band'],
  comment: 'MP4 comment',
  disc: { no: 1, of: 2 },
};

const cases = [
  ['tags-moov-last.m4a', fullRecord],
  ['tags-faststart.mp4', fullRecord],
  // A zero number or total gives no item: trkn 5 of 0 is track 5 alone,
  // disk 0 of 0 no disc; trkn 0 of 0 no track, disk 0 of 3 a total alone.
  ['trkn-5-of-0.m4a', { artists: [], track: { no: 5 }, albumArtists: [] }],
  ['trkn-0-of-0.m4a', { artists: [], albumArtists: [], disc: { of: 3 } }],
  // Numeric gnre atoms (80 and 79) name the genre from the engine's list,
  // not from the tagger's ("Rock & Roll").
  ['gnre-hard-rock.m4a', { artists: [], genre: 'Hard Rock', albumArtists: [] }],
  ['gnre-rock-and-roll.m4a', { artists: [], genre: 'Rock ’n’ Roll', albumArtists: [] }],
  // covr data atoms with the type codes 13, 14, 27, 12 and 0, in this order;
  // the first is the image.
  ['covr-type-codes.m4a', {
    title: 'Covers',
    artists: [],
    albumArtists: [],
    image: cover('back.jpg', 'image/jpeg'),
    allImages: [
      cover('back.jpg', 'image/jpeg'),
      cover('front.png', 'image/png'),
      cover('cover.bmp', 'image/bmp'),
      cover('cover.gif', 'image/gif'),
      cover('front.png'),
    ],
  }],
  // Only the freeform ARTISTS item of the iTunes mean is the artist list.
  ['freeform-foreign-mean.m4a', { artists: ['Somebody'], albumArtists: [] }],
  // The QuickTime form of meta, without version and flags.
  ['meta-without-version.m4a', { title: 'Bare meta', artists: [], albumArtists: ['QuickTime'] }],
  // A 64-bit mdat size; an mdat of size 0 that runs to the end of the file.
  ['mdat-64bit-size.m4a', { title: 'Large size', artists: [], albumArtists: [] }],
  ['mdat-size-zero.mp4', { title: 'To the end', artists: [], albumArtists: [] }],
  // ffmpeg writes an empty ilst: a tag without items.
  ['empty-ilst.m4a', { artists: [], albumArtists: [] }],
  // No udta box, hence no ilst: no primary tag.
  ['no-udta.m4a', {}],
];

test('reads the whole record of each MP4 fixture', async (t) => {
  for (const [name, expected] of cases) {
    await t.test(name, async () => {
      assertRecord(await readBoth(`m4a/${name}`), expected);
    });
  }
});

test('the front cover of an MP4 file is its first covr picture', async (t) => {
  for (const [name, expected] of [
    ['covr-type-codes.m4a', fixtureBytes('m4a/pictures/back.jpg')],
    ['tags-moov-last.m4a', null],
    ['no-udta.m4a', null],
  ]) {
    await t.test(name, async () => {
      const relative = `m4a/${name}`;
      assert.deepStrictEqual(await addon.readCoverImageFromFile(fixture(relative)), expected);
      assert.deepStrictEqual(await addon.readCoverImageFromBuffer(fixtureBytes(relative)), expected);
    });
  }
});
