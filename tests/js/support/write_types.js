'use strict';
// The twelve file types as the write tests see them: where their fixtures
// are, how their primary tag is stored, what the independent tools read of
// them, and which fixtures refuse every save.

const fs = require('node:fs');
const path = require('node:path');
const { addon, fixture, root } = require('./addon.js');

// name: the engine's name of the type (the "<name>: ..." of its messages).
// dirs: the fixture folders; also: single fixtures elsewhere.
// tag: the primary tag format (mutagen_dump.py's "kind").
// pictures: where the primary tag keeps pictures ("frames", "blocks" for
//   FLAC picture blocks, "fields" for METADATA_BLOCK_PICTURE comments,
//   "covr", or null: not stored).
// exiftool: the exiftool groups of the primary tag, or null where exiftool
//   does not read it (notRead says why); secondary: the groups of the other
//   tags, which every save keeps as they were.
const ID3_GROUPS = ['ID3v2_2', 'ID3v2_3', 'ID3v2_4'];
const TYPES = [
  { name: 'Mpeg', dirs: ['mp3'], also: ['misc/mp3-named.flac'], tag: 'id3', pictures: 'frames',
    exiftool: ID3_GROUPS, secondary: ['ID3v1', 'APE'] },
  { name: 'Aac', dirs: ['aac'], tag: 'id3', pictures: 'frames', exiftool: ID3_GROUPS,
    secondary: ['ID3v1'] },
  { name: 'Wav', dirs: ['wav'], tag: 'id3', pictures: 'frames', exiftool: null,
    notRead: 'exiftool reads an ID3v2 tag from an "id3 " chunk only, and it is written as "ID3 "',
    secondary: ['RIFF'] },
  { name: 'Aiff', dirs: ['aiff'], tag: 'id3', pictures: 'frames', exiftool: ID3_GROUPS,
    secondary: ['AIFF'] },
  { name: 'Flac', dirs: ['flac'], tag: 'vorbis', pictures: 'blocks', exiftool: ['Vorbis', 'FLAC'],
    secondary: ID3_GROUPS },
  { name: 'Vorbis', dirs: ['ogg'], tag: 'vorbis', pictures: 'fields',
    exiftool: ['Vorbis', 'FLAC'], secondary: [] },
  { name: 'Opus', dirs: ['opus'], tag: 'vorbis', pictures: 'fields', exiftool: ['Vorbis', 'FLAC'],
    secondary: [] },
  { name: 'Speex', dirs: ['speex'], tag: 'vorbis', pictures: 'fields', exiftool: null,
    notRead: 'exiftool reads no Speex comments', secondary: [] },
  { name: 'Mp4', dirs: ['m4a'], tag: 'mp4', pictures: 'covr', exiftool: ['ItemList', 'iTunes'],
    secondary: [] },
  { name: 'Ape', dirs: ['ape'], tag: 'ape', pictures: null, exiftool: ['APE'],
    secondary: ['ID3v1', ...ID3_GROUPS] },
  { name: 'Mpc', dirs: ['mpc'], tag: 'ape', pictures: null, exiftool: null,
    notRead: 'exiftool reads the APE tag of SV7 files only', secondary: [] },
  { name: 'WavPack', dirs: ['wv'], tag: 'ape', pictures: null, exiftool: null,
    notRead: 'exiftool reads no APE tag of WavPack files', secondary: [] },
];

const TYPE_BY_NAME = new Map(TYPES.map((type) => [type.name, type]));

// Fixtures whose every save is refused before anything is written, with the
// engine's text: none today (a leading ID3v2 tag of FLAC, Monkey's Audio and
// Musepack files, once refused, is kept as read).
const UNSUPPORTED_TAG = 'Attempted to write a tag to a format that does not support it';
const REFUSED = new Map();

// Fixtures where an independent tool cannot see the primary tag, which a
// save keeps in its place as it was: that tool's check is skipped there,
// with the reason.
const TOOL_BLIND = new Map([
  ['m4a/meta-without-version.m4a', {
    mutagen: 'a meta box without version and flags, which mutagen does not read',
    exiftool: 'a meta box without version and flags, which exiftool does not read',
  }],
  ['ape/ape-tag-131-bytes.ape', {
    exiftool: 'exiftool takes the last 128 bytes of the APE tag, which begin with "TAG", for an ' +
      'ID3v1 tag',
  }],
  ['ogg/two-streams-grouped.ogg', {
    exiftool: 'exiftool shows the comments of both logical streams together, and the second ' +
      "stream's comments, which a save leaves alone, are not the primary tag",
  }],
  ['m4a/freeform-foreign-mean.m4a', {
    exiftool: 'exiftool names a freeform ARTISTS atom of another mean iTunes:Artists as well',
  }],
  ...['wav/rf64-by-ffmpeg.wav', 'wav/bw64-patched-from-rf64.wav', 'wav/rf64-piped-by-ffmpeg.wav',
    'wav/rf64-id3-chunk-appended.wav'].map((name) => [name, {
    mutagen: 'mutagen reads no RF64 or BW64 (its WAVE wants a RIFF root chunk); ffprobe sees ' +
      'the tag (tests/engine/riff/rf64_test.cpp)',
    exiftool: 'exiftool reads the RF64 chunks but not the ID3 chunk among them; ffprobe sees ' +
      'the tag (tests/engine/riff/rf64_test.cpp)',
  }]),
]);

const notAudio = /\.(png|jpe?g|gif|bmp|webp|tiff?|txt|md|json|py|sh)$/i;

function fixturesOf(type) {
  const inDirs = type.dirs.flatMap((dir) => fs
    .readdirSync(path.join(root, 'tests', 'fixtures', dir), { withFileTypes: true })
    .filter((entry) => entry.isFile() && !notAudio.test(entry.name))
    .map((entry) => `${dir}/${entry.name}`));
  return [...inDirs, ...(type.also ?? [])].sort();
}

// The first fixture of the type that the add-on reads and whose saves are
// not refused.
async function firstWritable(type) {
  for (const relative of fixturesOf(type)) {
    if (REFUSED.has(relative)) continue;
    try {
      await addon.readTags(fixture(relative));
      return relative;
    } catch {
      // not audio we read: the next one
    }
  }
  return null;
}

module.exports = { TYPES, TYPE_BY_NAME, REFUSED, UNSUPPORTED_TAG, TOOL_BLIND, fixturesOf,
  firstWritable };
