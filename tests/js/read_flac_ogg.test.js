'use strict';
// Reading the Vorbis comments of FLAC, Ogg Vorbis, Opus and Speex fixtures
// (made by tools/fixtures/other_formats.sh): the whole record per file, from
// a path and from a Buffer, and the front cover.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { assertRecord, readBoth } = require('./support/records.js');

function picture(type, name, picType, mimeType, description) {
  const image = { data: fixtureBytes(`${type}/pictures/${name}`), picType };
  if (mimeType !== undefined) image.mimeType = mimeType;
  if (description !== undefined) image.description = description;
  return image;
}

// A record with a primary tag: the artist lists are always present.
function tagged(fields) {
  return { artists: [], albumArtists: [], ...fields };
}

// Lists the fields in declared order, whatever order the case wrote them in.
const declaredOrder = ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
  'comment', 'disc', 'image', 'allImages'];
function ordered(record) {
  const result = {};
  for (const key of declaredOrder) if (key in record) result[key] = record[key];
  return result;
}

const flacFront = (description) => picture('flac', 'front.png', 'CoverFront', 'image/png',
  description);

const flacCases = [
  ['flac/full-tags.flac', {
    title: 'Grüße aus Köln ☃',
    artists: ['Alpha, Beta', 'Gamma'],
    album: 'Test Album',
    year: 2004,
    genre: 'Jazz',
    track: { no: 3, of: 12 },
    albumArtists: ['Album Artist'],
    comment: 'First comment',
    disc: { no: 1, of: 2 },
    image: flacFront('Front cover'),
    allImages: [flacFront('Front cover')],
  }],
  // The comment block holds only the vendor string: a tag without fields.
  ['flac/vendor-only.flac', tagged({})],
  // No comment block and no picture: no primary tag at all.
  ['flac/no-comment-block.flac', {}],
  // YEAR decides even when DATE comes first; a YEAR that gives no year does
  // not fall back to DATE.
  ['flac/year-wins-over-date.flac', tagged({ year: 2001 })],
  ['flac/year-abc-date-1999.flac', tagged({})],
  // TRACKNUMBER=3/12 and DISCNUMBER=1/2 without total fields: number and total.
  ['flac/tracknumber-slash-total.flac', tagged({ track: { no: 3, of: 12 }, disc: { no: 1, of: 2 } })],
  ['flac/totaltracks-totaldiscs.flac', tagged({ track: { no: 4, of: 9 }, disc: { no: 2, of: 3 } })],
  // " 5" is no number, "+2" and "03" are.
  ['flac/tracknumber-leading-space.flac', tagged({ track: { of: 10 }, disc: { no: 2, of: 3 } })],
  // 4294967296 overflows; 0 is a number in Vorbis comments.
  ['flac/number-limits.flac', tagged({ track: { no: 4294967295 }, disc: { no: 0, of: 0 } })],
  // Without ARTISTS, ARTIST gives the artists; every ALBUMARTIST field is one name.
  ['flac/several-albumartists.flac', tagged({ artists: ['Only Single'],
    albumArtists: ['First', 'Second, Third'] })],
  ['flac/lowercase-field-names.flac', tagged({
    title: 'Lower',
    artists: ['Mixed Case'],
    album: 'Small Letters',
    year: 1987,
    genre: 'Folk',
    track: { no: 2, of: 8 },
  })],
  // Empty texts are present; no text is trimmed or split at its commas.
  ['flac/empty-and-split-values.flac', {
    title: '',
    artists: ['', 'A,,B'],
    albumArtists: [' Padded , x '],
    comment: '  spaced  ',
  }],
  // Stored order: back, artist, front, second front. Front covers come first.
  ['flac/pictures-back-artist-front-front.flac', tagged({
    title: 'Pictures',
    image: flacFront(),
    allImages: [
      flacFront(),
      picture('flac', 'front2.jpg', 'CoverFront', 'image/jpeg', 'Second front'),
      picture('flac', 'back.jpg', 'CoverBack', 'image/jpeg', 'Back side'),
      picture('flac', 'artist.png', 'Artist', 'image/png'),
    ],
  })],
  // Picture blocks without a comment block still make a tag.
  ['flac/pictures-no-comment-block.flac', tagged({ image: flacFront(), allImages: [flacFront()] })],
  // Stored: type 20 image/webp, type 3 IMAGE/JPG, type 200 image/png.
  ['flac/picture-mime-and-type-codes.flac', tagged({
    title: 'Odd pictures',
    image: picture('flac', 'back.jpg', 'CoverFront', 'image/jpeg'),
    allImages: [
      picture('flac', 'back.jpg', 'CoverFront', 'image/jpeg'),
      picture('flac', 'front.png', 'PublisherLogo', 'image/webp', 'Logo'),
      picture('flac', 'artist.png', 'Other', 'image/png'),
    ],
  })],
  ['flac/comment-field-picture.flac', tagged({
    title: 'Field picture',
    image: flacFront('In a field'),
    allImages: [flacFront('In a field')],
  })],
  // The leading ID3v2 tag (title, TPE2, front cover) is not the primary tag.
  ['flac/id3v2-leading.flac', tagged({ title: 'FLAC title' })],
];

// Ogg Vorbis, Opus and Speex.
const oggCases = [
  ['ogg/tags.ogg', {
    title: 'Ogg Title',
    artists: ['One, Two'],
    album: 'Ogg Album',
    year: 2010,
    genre: 'Rock',
    track: { no: 7, of: 11 },
    albumArtists: ['Ogg Band'],
    comment: 'Ogg comment',
    disc: { no: 2, of: 2 },
  }],
  ['ogg/metadata-block-picture.ogg', tagged({
    title: 'Block pictures',
    image: picture('ogg', 'front.png', 'CoverFront', 'image/png', 'Front'),
    allImages: [
      picture('ogg', 'front.png', 'CoverFront', 'image/png', 'Front'),
      picture('ogg', 'back.jpg', 'CoverBack', 'image/jpeg', 'Back'),
    ],
  })],
  // COVERART is read as a front cover whose MIME type is COVERARTMIME.
  ['ogg/coverart-legacy.ogg', tagged({
    title: 'Legacy cover',
    image: picture('ogg', 'back.jpg', 'CoverFront', 'image/jpeg'),
    allImages: [picture('ogg', 'back.jpg', 'CoverFront', 'image/jpeg')],
  })],
  // The comment packet continues from one page onto the next.
  ['ogg/comment-across-pages.ogg', tagged({
    title: 'Long comment',
    comment: `Long comment ${'0123456789'.repeat(700)}`,
  })],
  // Two chained streams: only the first one counts.
  ['ogg/chained-streams.ogg', tagged({ title: 'First stream' })],
  ['opus/tags-and-pictures.opus', {
    title: 'Opus Title',
    artists: ['Ana, Bo'],
    album: 'Opus Album',
    year: 2015,
    genre: 'Ambient',
    track: { no: 2, of: 5 },
    albumArtists: ['Opus Band'],
    comment: 'Opus comment',
    disc: { no: 1 },
    image: picture('opus', 'front.png', 'CoverFront', 'image/png'),
    allImages: [
      picture('opus', 'front.png', 'CoverFront', 'image/png'),
      picture('opus', 'back.jpg', 'CoverBack', 'image/jpeg', 'Back'),
    ],
  }],
  // Only ENCODER and ENCODER_OPTIONS fields.
  ['opus/encoder-only.opus', tagged({})],
  // speexenc stores --author as AUTHOR, which no field reads.
  ['speex/tags.spx', tagged({
    title: 'Speex Title',
    artists: ['Sp One, Sp Two'],
    album: 'Speex Album',
    year: 1997,
    genre: 'Speech',
    track: { no: 9 },
  })],
];

const cases = [...flacCases, ...oggCases];

test('reads the whole record of each fixture', async (t) => {
  for (const [relative, expected] of cases) {
    await t.test(relative, async () => {
      assertRecord(await readBoth(relative), ordered(expected));
    });
  }
});

// A damaged Ogg page fails every read.
test('rejects an Ogg page whose CRC does not match', async () => {
  const relative = 'ogg/bad-crc.ogg';
  const failure = { code: 'GenericFailure', message: 'Failed to read audio file' };
  await assert.rejects(addon.readTags(fixture(relative)), failure);
  await assert.rejects(addon.readTagsFromBuffer(fixtureBytes(relative)), failure);
  await assert.rejects(addon.readCoverImageFromFile(fixture(relative)), failure);
  await assert.rejects(addon.readCoverImageFromBuffer(fixtureBytes(relative)), failure);
});

const coverCases = [
  ['flac/full-tags.flac', 'flac/pictures/front.png'],
  // The first of two front covers, although a back cover comes before both.
  ['flac/pictures-back-artist-front-front.flac', 'flac/pictures/front.png'],
  ['flac/pictures-no-comment-block.flac', 'flac/pictures/front.png'],
  ['flac/picture-mime-and-type-codes.flac', 'flac/pictures/back.jpg'],
  ['flac/comment-field-picture.flac', 'flac/pictures/front.png'],
  // The front cover of the leading ID3v2 tag does not count.
  ['flac/id3v2-leading.flac', null],
  ['flac/vendor-only.flac', null],
  ['flac/no-comment-block.flac', null],
  ['ogg/metadata-block-picture.ogg', 'ogg/pictures/front.png'],
  ['ogg/coverart-legacy.ogg', 'ogg/pictures/back.jpg'],
  ['ogg/tags.ogg', null],
  ['opus/tags-and-pictures.opus', 'opus/pictures/front.png'],
  ['speex/tags.spx', null],
];

test('reads the front cover from a path and from a Buffer', async (t) => {
  for (const [relative, cover] of coverCases) {
    await t.test(relative, async () => {
      const expected = cover === null ? null : fixtureBytes(cover);
      assert.deepStrictEqual(await addon.readCoverImageFromFile(fixture(relative)), expected);
      assert.deepStrictEqual(await addon.readCoverImageFromBuffer(fixtureBytes(relative)),
        expected);
    });
  }
});
