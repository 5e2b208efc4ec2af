'use strict';
// What the concurrency tests write: short files of the kill test's types made
// by ffmpeg, records that set every field (so that a file holds the fields of
// the last write whatever came before it), and what a file may read as once
// some writes, clears and cover writes have run on it one after another.

const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { isDeepStrictEqual } = require('node:util');
const { addon } = require('./addon.js');
const { KILL_TYPES } = require('./kill_harness.js');

// A quarter second of a tone in each type.
function makeShortFiles(dir) {
  return KILL_TYPES.map((type, i) => {
    const file = path.join(dir, `source-${i}.${type.ext}`);
    const result = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
      `sine=frequency=${440 + 110 * i}:duration=0.25:sample_rate=44100`, '-ac', '2', ...type.codec, file]);
    if (result.status !== 0) throw new Error(`ffmpeg could not make ${file}: ${result.stderr}`);
    return { name: type.name, file };
  });
}

// Bytes that every sniffer takes for a JPEG, `size` of them, told apart by
// `seed`.
function jpegLike(size, seed) {
  const bytes = Buffer.alloc(Math.max(size, 16), seed & 0xff);
  Buffer.from([0xff, 0xd8, 0xff, 0xe0]).copy(bytes);
  bytes.writeUInt32BE(seed >>> 0, 4);
  return bytes;
}

// The k-th record of a series named `label`: every field set, the title
// unique to (label, k); the cover's and the comment's sizes vary with k, so
// that some writes grow the tag past its room and move the audio, and others
// fit.
function record(label, k) {
  return {
    title: `${label} write ${k}`,
    artists: Array.from({ length: 1 + (k % 3) }, (_, i) => `artist ${k}.${i}`),
    album: `album ${k}`,
    year: 1990 + k,
    genre: `genre ${k}`,
    track: { no: k + 1, of: 99 },
    albumArtists: [`album artist ${k}`],
    comment: `comment ${k} `.repeat(1 + (k % 4) * 20),
    disc: { no: 1 + (k % 3), of: 3 },
    image: { data: jpegLike(100 + (k % 5) * 2500, k * 7919 + label.length), picType: 'CoverFront' },
  };
}

// The states a file may be in after writes of records, clears and cover
// writes in any order, from `original` (its first bytes): the state read back
// is one of these when it is the original, the cleared file, a record written
// over either of those, and any of them with one of the covers written over
// it. `records` are matched by title; candidates are made on demand.
class States {
  constructor(original, records, covers = []) {
    this.original = original;
    this.byTitle = new Map(records.map((r) => [r.title, r]));
    this.covers = covers;
    this.cache = new Map();
  }

  async cached(key, make) {
    if (!this.cache.has(key)) this.cache.set(key, make());
    return this.cache.get(key);
  }

  async bases() {
    return [
      ['original', this.original],
      ['cleared', await this.cached('cleared', () => addon.clearTagsToBuffer(this.original))],
    ];
  }

  // Whether `tags` (what readTags gave) is one of the states.
  async holds(tags) {
    const rec = this.byTitle.get(tags.title);
    for (const [name, base] of await this.bases()) {
      const bytes = rec
        ? await this.cached(`${name}+${rec.title}`, () => addon.writeTagsToBuffer(base, rec))
        : base;
      const prefix = `${name}+${rec?.title ?? ''}`;
      const variants = [[prefix, bytes], ...this.covers.map((c, i) => [`${prefix}+cover${i}`, c])];
      for (const [key, item] of variants) {
        const candidate = await this.cached(`read:${key}`, async () => {
          const data = item === bytes ? bytes : await addon.writeCoverImageToBuffer(bytes, item);
          return addon.readTagsFromBuffer(data);
        });
        if (same(candidate, tags)) return true;
      }
    }
    return false;
  }
}

// Compared without an assertion: a failed one builds a diff of the two
// records, which on Node.js 22 grows to gigabytes for records with pictures.
function same(a, b) {
  return isDeepStrictEqual(a, b);
}

// A read that fails while writes run must fail as any read of a damaged or
// missing file does.
function isNormalReadFailure(error) {
  return /^(Failed to read audio file|Failed to guess file type|Failed to open file: )/.test(error.message);
}

module.exports = { makeShortFiles, record, jpegLike, States, isNormalReadFailure };
