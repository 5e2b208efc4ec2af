'use strict';
// Reading the APE tags of Monkey's Audio, Musepack and WavPack fixtures (made
// by tools/fixtures/other_formats.sh): the whole record per file, from a path
// and from a Buffer. APE pictures (binary cover items) are never read, so no
// file of these types has a front cover.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { assertRecord, readBoth } = require('./support/records.js');

// The same APE items (with a "Cover Art (Front)" binary item) on two
// containers.
const fullRecord = {
  title: 'APE Title',
  artists: ['Ape One, Ape Two'],
  album: 'APE Album',
  year: 1998,
  genre: 'Trance',
  track: { no: 3, of: 12 },
  albumArtists: ['APE Band'],
  comment: 'APE comment',
  disc: { no: 1, of: 2 },
};

const cases = [
  ['ape/v3990-tags.ape', fullRecord],
  // The old header layout; "ALBUMARTIST" is the other album-artist key.
  ['ape/v3950-old-layout.ape', {
    title: 'Old layout',
    artists: [],
    year: 2001,
    track: { no: 7 },
    albumArtists: ['Old Band'],
  }],
  // A leading ID3v2 tag (TIT2 "ID3 title") is kept but not used.
  ['ape/id3v2-leading.ape', { title: 'APE title', artists: [], albumArtists: [] }],
  // The APE tag sits before a trailing ID3v1 tag.
  ['ape/apev2-before-id3v1.ape', { title: 'APE before ID3v1', artists: [], albumArtists: [] }],
  ['mpc/sv8-tags.mpc', fullRecord],
  // Upper-case keys; TRACK "/12" gives a total alone; DISC "1 / 2" is not
  // trimmed, so neither side is a number.
  ['mpc/sv7-tags.mpc', {
    title: 'SV7 Title',
    artists: ['Upper Keys'],
    album: 'SV7 Album',
    year: 2003,
    track: { of: 12 },
    albumArtists: [],
  }],
  // ID3v2 TIT2 "ID3 title" and TRCK 9 before the SV8 stream do not count.
  ['mpc/sv8-id3v2-leading.mpc', { title: 'APE title', artists: [], track: { no: 4 },
    albumArtists: [] }],
  ['wv/tags.wv', {
    title: 'WavPack Title',
    artists: ['Wv One, Wv Two'],
    album: 'Wävepack Album ♪',
    year: 2011,
    genre: 'Dub',
    track: { no: 1, of: 4 },
    albumArtists: ['WavPack Band'],
    comment: 'WavPack comment',
    disc: { no: 2 },
  }],
  // Both album-artist keys, in tag order.
  ['wv/album-artist-both-keys.wv', { artists: [], albumArtists: ['Spaced Key', 'Joined Key'] }],
  ['wv/apev1-footer-only.wv', { title: 'Version one', artists: [], track: { no: 6, of: 7 },
    albumArtists: [] }],
  ['wv/no-tag.wv', {}],
  // A binary title and locator items give no text: no title and no album;
  // in the artist list a non-text item counts as one empty text.
  ['wv/non-text-items.wv', { artists: [''], albumArtists: [], comment: 'Text beside them' }],
];

test('reads the whole record of each APE-tagged fixture', async (t) => {
  for (const [relative, expected] of cases) {
    await t.test(relative, async () => {
      assertRecord(await readBoth(relative), expected);
    });
  }
});

test('finds no front cover in APE-tagged files, cover items or not', async (t) => {
  const files = ['ape/v3990-tags.ape', 'mpc/sv8-tags.mpc', 'mpc/sv7-tags.mpc', 'wv/tags.wv',
    'wv/no-tag.wv'];
  for (const relative of files) {
    await t.test(relative, async () => {
      assert.equal(await addon.readCoverImageFromFile(fixture(relative)), null);
      assert.equal(await addon.readCoverImageFromBuffer(fixtureBytes(relative)), null);
    });
  }
});
