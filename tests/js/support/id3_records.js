'use strict';
// Expected records of the ID3v2-family fixtures and the checks that compare
// them with what the add-on reads.

const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./addon.js');

// The pictures the fixture script embeds (tests/fixtures/misc/).
const pictures = {
  red: fixtureBytes('misc/red-8x8.png'),
  green: fixtureBytes('misc/green-8x8.png'),
  blue: fixtureBytes('misc/blue-8x8.jpg'),
  yellow: fixtureBytes('misc/yellow-8x8.jpg'),
};

// An expected picture; mimeType and description are left out when undefined.
function image(data, picType, mimeType, description) {
  const picture = { data, picType };
  if (mimeType !== undefined) picture.mimeType = mimeType;
  if (description !== undefined) picture.description = description;
  return picture;
}

// The record of a file with an ID3v2 tag that holds no item of any field.
const EMPTY_TAG = Object.freeze({ artists: [], albumArtists: [] });

// What the fixture script writes as the typical full ID3v2.4 tag (MP3, WAV, AIFF).
const fullFront = image(pictures.red, 'CoverFront', 'image/png', 'front');
const FULL_RECORD = Object.freeze({
  title: 'Full Title',
  artists: ['A, B,C'],  // one TXXX ARTISTS value, never split at its commas
  album: 'The Album',
  year: 2021,
  genre: 'Jazz',
  track: { no: 3, of: 12 },
  albumArtists: ['X', 'Y'],
  comment: 'A comment',
  disc: { no: 1, of: 2 },
  image: fullFront,
  allImages: [fullFront],
});

const RECORD_KEYS = [
  'title', 'artists', 'album', 'year', 'genre', 'track',
  'albumArtists', 'comment', 'disc', 'image', 'allImages',
];
const POSITION_KEYS = ['no', 'of'];
const IMAGE_KEYS = ['data', 'picType', 'mimeType', 'description'];

// Own keys must come in the declared order, restricted to the present ones.
function assertKeyOrder(object, declared, where) {
  const keys = Object.keys(object);
  assert.deepEqual(keys, declared.filter((key) => keys.includes(key)), `key order of ${where}`);
}

// Compares a whole record, including the order of the keys of every object in it.
function assertRecord(actual, expected, where) {
  assert.deepStrictEqual(actual, expected, where);
  assertKeyOrder(actual, RECORD_KEYS, `${where}: record`);
  for (const field of ['track', 'disc']) {
    if (actual[field]) assertKeyOrder(actual[field], POSITION_KEYS, `${where}: ${field}`);
  }
  const images = [...(actual.image ? [actual.image] : []), ...(actual.allImages ?? [])];
  for (const picture of images) assertKeyOrder(picture, IMAGE_KEYS, `${where}: picture`);
}

// Reads a fixture through both readTags and readTagsFromBuffer and compares
// each result with the expected record.
async function assertReadsAs(relative, expected) {
  assertRecord(await addon.readTags(fixture(relative)), expected, `readTags ${relative}`);
  assertRecord(
    await addon.readTagsFromBuffer(fixtureBytes(relative)),
    expected,
    `readTagsFromBuffer ${relative}`,
  );
}

// Both read forms reject with a GenericFailure and exactly this message.
async function assertReadFails(relative, message) {
  const expected = { code: 'GenericFailure', message };
  await assert.rejects(addon.readTags(fixture(relative)), expected, `readTags ${relative}`);
  await assert.rejects(
    addon.readTagsFromBuffer(fixtureBytes(relative)),
    expected,
    `readTagsFromBuffer ${relative}`,
  );
}

module.exports = {
  pictures,
  image,
  EMPTY_TAG,
  FULL_RECORD,
  assertRecord,
  assertReadsAs,
  assertReadFails,
};
