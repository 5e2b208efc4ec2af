'use strict';
// Comparing read records: the whole value, and the order of every object's
// own keys (a read record lists its present fields in declared order).

const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./addon.js');

// The own keys of a value, nested, in order.
function keyOrder(value) {
  if (Buffer.isBuffer(value) || value === null || typeof value !== 'object') return null;
  if (Array.isArray(value)) return value.map(keyOrder);
  return Object.keys(value).map((key) => [key, keyOrder(value[key])]);
}

function assertRecord(actual, expected) {
  assert.deepStrictEqual(actual, expected);
  assert.deepStrictEqual(keyOrder(actual), keyOrder(expected));
}

// A record with a primary tag: the artist lists are always present; the
// fields in declared order, whatever order the caller wrote them in.
const DECLARED_ORDER = ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
  'comment', 'disc', 'image', 'allImages'];
function tagged(fields) {
  const all = { artists: [], albumArtists: [], ...fields };
  const result = {};
  for (const key of DECLARED_ORDER) if (key in all) result[key] = all[key];
  return result;
}

// Reads a fixture by path and from a Buffer; both must give the same record
// and the Buffer must be left as it was.
async function readBoth(relative) {
  const bytes = fixtureBytes(relative);
  const before = Buffer.from(bytes);
  const fromFile = await addon.readTags(fixture(relative));
  const fromBuffer = await addon.readTagsFromBuffer(bytes);
  assert.deepStrictEqual(bytes, before, 'readTagsFromBuffer changed its argument');
  assertRecord(fromBuffer, fromFile);
  return fromFile;
}

module.exports = { keyOrder, assertRecord, readBoth, tagged };
