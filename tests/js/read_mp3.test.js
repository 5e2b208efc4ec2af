'use strict';
// readTags and readTagsFromBuffer over the MP3 fixtures: every fixture's whole
// record, as written by the fixture script (tools/fixtures/id3v2_family.sh).

const { describe, test } = require('node:test');
const {
  pictures,
  image,
  EMPTY_TAG,
  FULL_RECORD,
  assertReadsAs,
  assertReadFails,
} = require('./support/id3_records.js');

const { red, green, blue, yellow } = pictures;

// Rows of [fixture under mp3/, expected record].
function table(name, rows) {
  describe(name, () => {
    for (const [file, expected] of rows) {
      test(file, () => assertReadsAs(`mp3/${file}`, expected));
    }
  });
}

// Rows whose tag holds only the fields given, next to the always present artist lists.
function fieldTable(name, rows) {
  table(name, rows.map(([file, fields]) => [file, { ...EMPTY_TAG, ...fields }]));
}

const eyeFront = image(blue, 'CoverFront', 'image/jpeg', 'eye front');
const eyeV23Front = image(yellow, 'CoverFront', 'image/jpeg', 'vorne');
const oldFront = image(blue, 'CoverFront', 'image/jpeg', 'front');

table('tag versions and the taggers that wrote them', [
  ['v24-full.mp3', FULL_RECORD],
  [
    'v24-by-eyed3.mp3',
    {
      title: 'Eye Title',
      artists: ['Eye A, Eye B'],
      album: 'Eye Album',
      year: 2005,
      genre: 'Blues',
      track: { no: 2, of: 8 },
      albumArtists: ['Eye Band'],
      comment: 'Eye comment',
      disc: { no: 1, of: 3 },
      image: eyeFront,
      allImages: [eyeFront],
    },
  ],
  [
    // UTF-16 text; the date stored as TYER 2004 and TDAT 2311.
    'v23-utf16-by-eyed3.mp3',
    {
      title: 'Größe ♫',
      artists: ['Ünï, Cödé'],
      year: 2004,
      albumArtists: ['X, Y'],
      image: eyeV23Front,
      allImages: [eyeV23Front],
    },
  ],
  [
    // id3lib: TCON "(17)", TYER alone, a COMM whose language code is three NUL
    // bytes; the ID3v1.1 tag after the audio holds other values and is ignored.
    'v23-and-id3v1-by-id3v2-tool.mp3',
    {
      title: 'Tool Title',
      artists: [],
      album: 'Tool Album',
      year: 1998,
      genre: 'Rock',
      track: { no: 5, of: 9 },
      albumArtists: [],
      comment: 'Tool comment',
    },
  ],
  [
    // Three-letter frames; PIC "PNG" back cover stored before PIC "JPG" front cover.
    'v22-pic-png-jpg.mp3',
    {
      title: 'Old Title',
      artists: ['Old A, Old B'],
      album: 'Old Album',
      year: 1997,
      genre: 'Jazz',
      track: { no: 2, of: 7 },
      albumArtists: ['Old Band'],
      comment: 'Old comment',
      disc: { no: 1, of: 1 },
      image: oldFront,
      allImages: [oldFront, image(green, 'CoverBack', 'image/png', 'back')],
    },
  ],
]);

fieldTable('text encodings, several values and the artist lists', [
  [
    // Latin-1, UTF-16 with byte order mark, UTF-16BE and UTF-8 in one tag.
    'v24-four-encodings.mp3',
    {
      title: 'Café',
      artists: ['Ünï', 'Ω'],
      album: 'Ålbum ♫',
      genre: 'Ωmega',
      albumArtists: ['Zoë'],
      comment: '日本語',
    },
  ],
  ['v23-utf16-big-endian-bom.mp3', { title: 'Größe ♫', albumArtists: ['Zoë'] }],
  [
    // NUL-separated values, the last one NUL-terminated: the first value counts,
    // and TRCK/TPOS split at the NUL.
    'v24-multi-value.mp3',
    {
      title: 'One',
      genre: 'Jazz',
      track: { no: 3, of: 12 },
      comment: 'c1',
      disc: { no: 2, of: 5 },
    },
  ],
  // A list value is one name as it stands, commas and white space included.
  ['txxx-artists-empty-piece.mp3', { artists: ['A,,B,\u3000C\u00a0'] }],
  // TXXX "artists" (lower case) maps; TXXX "TALB" and one without description do not.
  ['txxx-description-rules.mp3', { artists: ['P', 'Q, R'] }],
  // Without TXXX ARTISTS, TPE1 gives the artists.
  ['v24-only-tpe1.mp3', { artists: ['Solo'] }],
  ['v24-no-frames.mp3', {}],
  // The plain COMM wins over the described one stored before it.
  ['v23-comm-described-then-plain.mp3', { comment: 'Plain comment' }],
]);

const unsyncFront = image(blue, 'CoverFront', 'image/jpeg', 'unsynced');
const frameUnsyncFront = image(blue, 'CoverFront', 'image/jpeg', 'frame unsynced');
const squeezedFront = image(yellow, 'CoverFront', 'image/jpeg', 'squeezed');
const packedFront = image(green, 'CoverFront', 'image/png', 'packed');

fieldTable('tag layouts', [
  [
    'v23-unsync.mp3',
    { title: 'Sync ÿà ÿ', image: unsyncFront, allImages: [unsyncFront] },
  ],
  [
    'v24-frame-unsync.mp3',
    { title: 'Frame ÿà ÿ', image: frameUnsyncFront, allImages: [frameUnsyncFront] },
  ],
  [
    'v23-compressed-frame.mp3',
    {
      title: 'Plain title',
      album: 'Squeezed album',
      image: squeezedFront,
      allImages: [squeezedFront],
    },
  ],
  [
    'v24-compressed-frame.mp3',
    { title: 'Plain title', album: 'Packed album', image: packedFront, allImages: [packedFront] },
  ],
  ['v23-extended-header.mp3', { title: 'Extended v2.3', track: { no: 9, of: 10 } }],
  ['v24-extended-header.mp3', { title: 'Extended v2.4', disc: { no: 2, of: 3 } }],
  ['v24-footer.mp3', { title: 'Footed', album: 'Footer album' }],
  ['junk-before-first-frame.mp3', { title: 'Junk ahead' }],
]);

fieldTable('a damaged frame is skipped, the frames around it are read', [
  ['v24-bad-encoding-frame.mp3', { title: 'Before', albumArtists: ['After'] }],
  ['v24-truncated-apic.mp3', { title: 'Before', album: 'After' }],
  ['v24-bad-zlib-frame.mp3', { title: 'Before', albumArtists: ['After'] }],
  ['v24-empty-frame.mp3', { title: 'After empty' }],
]);

fieldTable('track and disc numbers', [
  ['trck-03.mp3', { track: { no: 3 } }],
  ['trck-slash-12.mp3', { track: { of: 12 } }],
  ['trck-spaces.mp3', { track: { no: 7, of: 9 } }],
  ['trck-x.mp3', {}],
  ['trck-plus-5-of-0.mp3', { track: { no: 5, of: 0 } }],
  ['trck-4294967295.mp3', { track: { no: 4294967295 } }],
  ['trck-4294967296-of-4294967295.mp3', { track: { of: 4294967295 } }],
  ['tpos-3-of-x.mp3', { disc: { no: 3 } }],
]);

fieldTable('genres', [
  ['tcon-paren-17.mp3', { genre: 'Rock' }],
  ['tcon-17.mp3', { genre: 'Rock' }],
  ['tcon-plus-17.mp3', { genre: 'Rock' }],
  ['tcon-paren-4-then-text.mp3', { genre: 'Disco' }],
  ['tcon-rx.mp3', { genre: 'Remix' }],
  ['tcon-cr.mp3', { genre: 'Cover' }],
  ['tcon-78.mp3', { genre: 'Rock \u2019n\u2019 Roll' }],
  ['tcon-191.mp3', { genre: 'Psybient' }],
  ['tcon-192.mp3', { genre: '192' }],
]);

fieldTable('years', [
  ['tdrc-leading-spaces.mp3', { year: 2021 }],
  ['tdrc-five-digits.mp3', { year: 2021 }],
  ['tdrc-99.mp3', {}],
  ['tdrc-abc.mp3', {}],
  ['tdrc-minus-2021.mp3', {}],
]);

// Picture types by their ID3v2 code.
const TYPE_BY_CODE = [
  'Other', 'Icon', 'OtherIcon', 'CoverFront', 'CoverBack', 'Leaflet', 'Media',
  'LeadArtist', 'Artist', 'Conductor', 'Band', 'Composer', 'Lyricist',
  'RecordingLocation', 'DuringRecording', 'DuringPerformance', 'ScreenCapture',
  'BrightFish', 'Illustration', 'BandLogo', 'PublisherLogo',
];
const everyType = TYPE_BY_CODE.map((picType, code) =>
  image(red, picType, 'image/png', `type ${String(code).padStart(2, '0')}`));
const frontOf = (list) => list.filter((p) => p.picType === 'CoverFront');
const othersOf = (list) => list.filter((p) => p.picType !== 'CoverFront');

const redFront = image(red, 'CoverFront', 'image/png', 'front');
const artistPicture = image(blue, 'Artist', 'image/jpeg', 'artist');
const firstFront = image(yellow, 'CoverFront', 'image/jpeg', 'first');
const secondFront = image(red, 'CoverFront', 'image/png', 'second');
const upperJpg = image(blue, 'CoverFront', 'image/jpeg', 'upper');
const mixedCasePng = image(green, 'CoverFront', 'image/png', 'mixed');
const webp = image(yellow, 'CoverFront', 'image/webp', 'webp');

fieldTable('pictures', [
  ['apic-artist-then-front.mp3', { image: redFront, allImages: [redFront, artistPicture] }],
  [
    'apic-two-front.mp3',
    { title: 'Two fronts', image: firstFront, allImages: [firstFront, secondFront] },
  ],
  ['apic-only-other.mp3', { allImages: [image(blue, 'Other', 'image/jpeg', 'other')] }],
  // MIME texts IMAGE/JPG, Image/PNG and image/webp.
  ['apic-mime-upper-jpg.mp3', { image: upperJpg, allImages: [upperJpg] }],
  ['apic-mime-mixed-case-png.mp3', { image: mixedCasePng, allImages: [mixedCasePng] }],
  ['apic-mime-webp.mp3', { image: webp, allImages: [webp] }],
  ['apic-type-200.mp3', { allImages: [image(red, 'Other', 'image/png', 'undefined type')] }],
  [
    'apic-every-type.mp3',
    { image: everyType[3], allImages: [...frontOf(everyType), ...othersOf(everyType)] },
  ],
]);

table('tags beside the ID3v2 tag are never used', [
  ['id3v1-only.mp3', {}],
  ['apev2-only.mp3', {}],
  ['id3v2-apev2.mp3', { ...EMPTY_TAG, title: 'Primary' }],
  ['id3v2-apev2-id3v1.mp3', { ...EMPTY_TAG, title: 'Primary' }],
]);

describe('tags that cannot be read fail the read', () => {
  for (const file of [
    'v25-tag-fails.mp3',
    'v22-compressed-tag-fails.mp3',
    'truncated-tag-fails.mp3',
    'junk-beyond-limit-fails.mp3',
  ]) {
    test(file, () => assertReadFails(`mp3/${file}`, 'Failed to read audio file'));
  }
});
