'use strict';
// The records the write tests write, and what reading a written file must
// then give: the record read before, with each field the record sets
// replaced as the merge stores it and reading reads it back.

const { fixtureBytes } = require('./addon.js');

const pictures = {
  red: fixtureBytes('misc/red-8x8.png'),
  green: fixtureBytes('misc/green-8x8.png'),
  blue: fixtureBytes('misc/blue-8x8.jpg'),
  yellow: fixtureBytes('misc/yellow-8x8.jpg'),
  // Bytes the picture sniffer recognises as nothing.
  unknown: Buffer.from('these bytes are no picture of any known kind'),
};

// What the sniffer names each picture's bytes (null: nothing).
const SNIFFED = new Map([
  [pictures.red, 'image/png'],
  [pictures.green, 'image/png'],
  [pictures.blue, 'image/jpeg'],
  [pictures.yellow, 'image/jpeg'],
  [pictures.unknown, null],
]);

function image(data, picType, mimeType, description) {
  const result = { data, picType };
  if (mimeType !== undefined) result.mimeType = mimeType;
  if (description !== undefined) result.description = description;
  return result;
}

const RECORDS = [
  {
    name: 'full record',
    tags: {
      title: 'Full title \u2603',
      artists: ['A', 'B'],
      album: 'Full album',
      year: 2024,
      genre: 'Full genre',
      track: { no: 3, of: 12 },
      albumArtists: ['X', 'Y'],
      comment: 'Full comment',
      disc: { no: 1, of: 2 },
      // Ignored: allImages is given.
      image: image(pictures.yellow, 'CoverFront'),
      allImages: [
        image(pictures.green, 'CoverBack', 'image/png', 'full back'),
        image(pictures.red, 'CoverFront', 'image/png', 'full front'),
      ],
    },
  },
  { name: 'empty record', tags: {} },
  { name: 'title', tags: { title: 'Only the title' } },
  { name: 'empty title', tags: { title: '' } },
  // Joined with ", " in the single-value field and stored one by one in the
  // list field, which reads back name by name, commas and all.
  { name: 'artists', tags: { artists: ['First', 'Second', 'Third, Fourth'] } },
  // Written as the track artist alone, so that it reads back whole.
  { name: 'single artist', tags: { artists: ['Earth, Wind & Fire'] } },
  {
    name: 'names with commas',
    tags: { artists: ['Crosby, Stills, Nash & Young', 'Neil Young'],
      albumArtists: ['Earth, Wind & Fire'] },
  },
  { name: 'no artists', tags: { artists: [], albumArtists: [] } },
  { name: 'album', tags: { album: 'Only the album' } },
  { name: 'year', tags: { year: 1999 } },
  { name: 'genre', tags: { genre: 'Only the genre' } },
  { name: 'track', tags: { track: { no: 7, of: 9 } } },
  // The other half of the pair keeps the file's value.
  { name: 'track number alone', tags: { track: { no: 5 } } },
  { name: 'track total alone', tags: { track: { of: 20 } } },
  { name: 'albumArtists', tags: { albumArtists: ['Band One', 'Band Two'] } },
  { name: 'comment', tags: { comment: 'Only the comment' } },
  { name: 'disc', tags: { disc: { no: 2, of: 3 } } },
  { name: 'disc total alone', tags: { disc: { of: 4 } } },
  // A new front cover replaces the front covers; the other pictures stay
  // after it, in their order.
  { name: 'image', tags: { image: image(pictures.blue, 'CoverFront', undefined, 'new front') } },
  { name: 'allImages []', tags: { allImages: [] } },
  // Stored front cover first; MIME names parsed (IMAGE/JPG is JPEG, other
  // texts kept as given); no MIME type where none is given.
  {
    name: 'allImages [back, front, other]',
    tags: {
      allImages: [
        image(pictures.yellow, 'CoverBack', 'IMAGE/JPG', 'the back'),
        image(pictures.red, 'CoverFront', 'image/png', 'the front'),
        image(pictures.unknown, 'Other', 'image/x-unknown'),
      ],
    },
  },
  { name: 'image of type BandLogo', tags: { image: image(pictures.green, 'BandLogo') } },
  { name: 'PNG bytes labelled image/jpeg',
    tags: { image: image(pictures.red, 'CoverFront', 'image/jpeg') } },
  { name: 'unknown bytes without a MIME type',
    tags: { image: image(pictures.unknown, 'CoverFront') } },
];

const MIME_NAMES = {
  'image/png': 'image/png',
  'image/jpeg': 'image/jpeg',
  'image/jpg': 'image/jpeg',
  'image/tiff': 'image/tiff',
  'image/bmp': 'image/bmp',
  'image/gif': 'image/gif',
};
const parseMime = (text) => (text === undefined ? undefined : MIME_NAMES[text.toLowerCase()] ??
  text);

// The picture as the merge stores it: { data, picType, mime, description }.
function storedFromAllImages(picture) {
  return { data: picture.data, picType: picture.picType, mime: parseMime(picture.mimeType),
    description: picture.description };
}
function storedCover(picture) {
  return { data: picture.data, picType: 'CoverFront',
    mime: SNIFFED.get(picture.data) ?? parseMime(picture.mimeType) ?? 'image/jpeg',
    description: picture.description };
}

// MP4 covr type codes by MIME type, as written and as read.
const COVR_MIMES = new Set(['image/jpeg', 'image/png', 'image/bmp', 'image/gif']);

// A stored picture as reading gives it back in the type's tag format. A
// covr atom keeps neither type nor description, and names only four types.
function readBack(stored, pictureStore) {
  if (pictureStore === 'covr') {
    return image(stored.data, 'CoverFront', COVR_MIMES.has(stored.mime) ? stored.mime : undefined);
  }
  return image(stored.data, stored.picType, stored.mime || undefined,
    stored.description || undefined);
}

// The record without the empty artist lists, which reading gives whenever
// the file has a primary tag, even an empty one.
function normalised(record) {
  const result = { ...record };
  for (const key of ['artists', 'albumArtists']) {
    if (Array.isArray(result[key]) && result[key].length === 0) delete result[key];
  }
  return result;
}

function mergedPosition(before, given) {
  const no = given.no ?? before?.no;
  const of = given.of ?? before?.of;
  if (no === undefined && of === undefined) return undefined;
  const result = {};
  if (no !== undefined) result.no = no;
  if (of !== undefined) result.of = of;
  return result;
}

// The record reading gives after `tags` was written over a file that read
// as `before`, in a file type that keeps its pictures in `pictureStore`
// (null: no pictures at all); normalised.
function expectedAfterWrite(before, tags, pictureStore) {
  const after = normalised(before);
  for (const key of ['title', 'album', 'year', 'genre', 'comment']) {
    if (tags[key] !== undefined) after[key] = tags[key];
  }
  for (const key of ['artists', 'albumArtists']) {
    if (tags[key]?.length > 0) after[key] = [...tags[key]];
  }
  for (const key of ['track', 'disc']) {
    if (tags[key] !== undefined) after[key] = mergedPosition(before[key], tags[key]);
  }
  let stored = null;
  if (tags.allImages !== undefined) {
    const sorted = [...tags.allImages.filter((p) => p.picType === 'CoverFront'),
      ...tags.allImages.filter((p) => p.picType !== 'CoverFront')];
    stored = sorted.map(storedFromAllImages);
  } else if (tags.image !== undefined) {
    stored = [storedCover(tags.image)];
  }
  if (stored !== null && pictureStore !== null) {
    const kept = tags.allImages !== undefined ? [] :
      (before.allImages ?? []).filter((p) => p.picType !== 'CoverFront');
    const all = [...stored.map((p) => readBack(p, pictureStore)), ...kept];
    delete after.image;
    delete after.allImages;
    if (all.length > 0) {
      if (all[0].picType === 'CoverFront') after.image = all[0];
      after.allImages = all;
    }
  }
  return ordered(after);
}

const FIELD_ORDER = ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
  'comment', 'disc', 'image', 'allImages'];
function ordered(record) {
  const result = {};
  for (const key of FIELD_ORDER) if (record[key] !== undefined) result[key] = record[key];
  return result;
}

// The new pictures a write stores, in stored order, or null when it leaves
// the pictures alone.
function storedPictures(tags) {
  if (tags.allImages !== undefined) {
    return [...tags.allImages.filter((p) => p.picType === 'CoverFront'),
      ...tags.allImages.filter((p) => p.picType !== 'CoverFront')].map(storedFromAllImages);
  }
  if (tags.image !== undefined) return [storedCover(tags.image)];
  return null;
}

module.exports = { pictures, RECORDS, image, normalised, expectedAfterWrite, storedPictures,
  storedCover, parseMime, COVR_MIMES };
