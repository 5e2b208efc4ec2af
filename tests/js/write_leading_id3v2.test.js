'use strict';
// FLAC, Monkey's Audio, Musepack and WavPack files that mid3v2 gave a
// leading ID3v2 tag after their own tag was written: writes, clears and
// cover writes store the primary tag (Vorbis comments, APE) and keep the
// ID3v2 tag's bytes as they were; the audio decodes as before, and mutagen
// and metaflac read what was written.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { addon, fixtureBytes } = require('./support/addon.js');
const { scratchDirs } = require('./support/scratch.js');
const { decodedMd5s, mutagenDumps, usable } = require('./support/tools.js');

const scratchDir = scratchDirs('leading-id3v2');
const png = fixtureBytes('misc/red-8x8.png');

// The mid3v2 fixtures (tools/fixtures/leading_id3v2.sh). The Monkey's Audio
// frames are filler, which ffmpeg decodes to nothing: there the stream's
// bytes are compared instead.
const FILES = [
  { relative: 'flac/mid3v2-leading.flac', tag: 'vorbis', decodes: true },
  { relative: 'ape/mid3v2-leading.ape', tag: 'ape', decodes: false },
  { relative: 'mpc/mid3v2-leading.mpc', tag: 'ape', decodes: true },
  { relative: 'wv/mid3v2-leading.wv', tag: 'ape', decodes: true },
];

const record = {
  title: 'New Title',
  artists: ['New Artist'],
  album: 'New Album',
  year: 2024,
  genre: 'Jazz',
  track: { no: 3, of: 12 },
  disc: { no: 1, of: 2 },
};

// What mutagen must find in the primary tag after the write, by the
// format's own keys.
const WRITTEN = {
  vorbis: { TITLE: 'New Title', ARTIST: 'New Artist', ALBUM: 'New Album', GENRE: 'Jazz' },
  ape: { Title: 'New Title', Artist: 'New Artist', Album: 'New Album', Genre: 'Jazz',
    Track: '3/12', Disc: '1/2' },
};

const OPERATIONS = [
  { name: 'write', buffer: (b) => addon.writeTagsToBuffer(b, record),
    file: (f) => addon.writeTags(f, record) },
  { name: 'clear', buffer: (b) => addon.clearTagsToBuffer(b), file: (f) => addon.clearTags(f) },
  { name: 'cover', buffer: (b) => addon.writeCoverImageToBuffer(b, png),
    file: (f) => addon.writeCoverImageToFile(f, png) },
];

// The length of the ID3v2 tags at the start of the bytes (header, size,
// and a footer when the flags say there is one).
function leadingId3v2Length(bytes) {
  let end = 0;
  while (bytes.length >= end + 10 && bytes.subarray(end, end + 3).toString('latin1') === 'ID3') {
    const size = [...bytes.subarray(end + 6, end + 10)].reduce((n, b) => (n << 7) | (b & 0x7f), 0);
    end += 10 + size + ((bytes[end + 5] & 0x10) ? 10 : 0);
  }
  return end;
}

// Where the APE tag at the end starts (header included), or the length of
// the bytes without one.
function apeTagStart(bytes) {
  const footer = bytes.length - 32;
  if (footer < 0 || bytes.subarray(footer, footer + 8).toString('latin1') !== 'APETAGEX') {
    return bytes.length;
  }
  const size = bytes.readUInt32LE(footer + 12);
  const hasHeader = (bytes.readUInt32LE(footer + 20) & 0x80000000) !== 0;
  return bytes.length - size - (hasHeader ? 32 : 0);
}

// Every operation on every file, in both forms: the forms agree and leave
// the caller's Buffer alone. Gives one entry per file and operation.
async function runAll(t) {
  const dir = scratchDir(t);
  const outcomes = [];
  for (const file of FILES) {
    const bytes = fixtureBytes(file.relative);
    const original = path.join(dir, `original-${path.basename(file.relative)}`);
    fs.writeFileSync(original, bytes);
    for (const operation of OPERATIONS) {
      const input = Buffer.from(bytes);
      const fromBuffer = await operation.buffer(input);
      assert.deepStrictEqual(input, bytes, `${file.relative}, ${operation.name}: the Buffer changed`);
      const target = path.join(dir, `${operation.name}-${path.basename(file.relative)}`);
      fs.writeFileSync(target, bytes);
      await operation.file(target);
      const saved = fs.readFileSync(target);
      assert.deepStrictEqual(saved, fromBuffer,
        `${file.relative}, ${operation.name}: the file and Buffer forms differ`);
      outcomes.push({ file, operation: operation.name, bytes, original, saved, target,
        label: `${file.relative}, ${operation.name}` });
    }
  }
  return outcomes;
}

test('every save keeps the leading ID3v2 tag byte for byte and reads back', async (t) => {
  for (const outcome of await runAll(t)) {
    const { bytes, saved, label } = outcome;
    const id3v2 = leadingId3v2Length(bytes);
    assert.ok(id3v2 > 1024, `${label}: mid3v2's tag with its padding`);
    assert.deepStrictEqual(saved.subarray(0, id3v2), bytes.subarray(0, id3v2),
      `${label}: the ID3v2 tag's bytes`);
    assert.equal(leadingId3v2Length(saved), id3v2, `${label}: nothing added behind the tag`);
    const read = await addon.readTagsFromBuffer(saved);
    if (outcome.operation === 'write') {
      for (const [field, value] of Object.entries(record)) {
        assert.deepStrictEqual(read[field], value, `${label}: ${field}`);
      }
    } else if (outcome.operation === 'clear') {
      assert.equal(read.title, undefined, `${label}: the primary tag is empty`);
      assert.deepStrictEqual(read.artists ?? [], [], label);
    } else {
      // The primary tag's own fields stay; only FLAC stores the picture.
      assert.equal(read.title, outcome.file.tag === 'vorbis' ? 'FLAC title' : 'APE title', label);
      const cover = await addon.readCoverImageFromBuffer(saved);
      if (outcome.file.tag === 'vorbis') {
        assert.deepStrictEqual(cover, png, `${label}: the new front cover`);
      } else {
        assert.equal(cover, null, `${label}: APE tags store no pictures`);
        assert.deepStrictEqual(saved, bytes, `${label}: nothing to change`);
      }
    }
  }
});

test('the audio is unchanged: decoded by ffmpeg, or the Monkey\'s Audio stream\'s bytes',
  async (t) => {
    const outcomes = await runAll(t);
    for (const { file, bytes, saved, label } of outcomes.filter((o) => !o.file.decodes)) {
      const from = leadingId3v2Length(bytes);
      assert.ok(file.relative.endsWith('.ape'), label);
      assert.deepStrictEqual(saved.subarray(from, apeTagStart(saved)),
        bytes.subarray(from, apeTagStart(bytes)), `${label}: the stream between the tags`);
    }
    if (!usable(t, 'ffmpeg')) return;
    const decoded = outcomes.filter((o) => o.file.decodes);
    const md5s = await decodedMd5s(decoded.flatMap((o) => [o.original, o.target]),
      scratchDir(t));
    for (const { original, target, label } of decoded) {
      const before = md5s.get(original);
      assert.notEqual(before.md5, null, `${label}: ffmpeg decodes the original: ${before.stderr}`);
      assert.equal(md5s.get(target).md5, before.md5, `${label}: the decoded audio`);
    }
  });

test('mutagen reads the primary tag written behind the ID3v2 tag', async (t) => {
  const written = (await runAll(t)).filter((o) => o.operation !== 'cover');
  if (!usable(t, 'mutagen')) return;
  const dumps = await mutagenDumps(written.map((o) => o.target));
  for (const { file, operation, target, label } of written) {
    const { tag } = dumps.get(target);
    assert.equal(tag?.error, undefined, `${label}: ${tag?.error}`);
    const fields = new Map();
    for (const entry of (file.tag === 'vorbis' ? tag?.fields : tag?.items) ?? []) {
      const [key, value] = file.tag === 'vorbis' ? entry : [entry[0], entry[2]];
      fields.set(key, [...(fields.get(key) ?? []), value]);
    }
    const expected = operation === 'write' ? WRITTEN[file.tag] : {};
    for (const [key, value] of Object.entries(expected)) {
      assert.deepStrictEqual(fields.get(key), [value], `${label}: ${key}`);
    }
    if (operation === 'clear') assert.deepStrictEqual([...fields.keys()], [], label);
  }
});

test('metaflac lists the comment block and picture a save wrote behind the ID3v2 tag',
  async (t) => {
    const probe = spawnSync('metaflac', ['--version'], { encoding: 'utf8' });
    if (probe.error || probe.status !== 0) {
      if (process.env.CI) assert.fail(`metaflac is needed for this check (CI is set)`);
      t.skip('metaflac not installed');
      return;
    }
    const outcomes = (await runAll(t)).filter((o) => o.file.tag === 'vorbis');
    const expected = {
      write: ['TITLE=New Title', 'ARTIST=New Artist', 'ALBUM=New Album', 'GENRE=Jazz'],
      clear: [],
      cover: ['TITLE=FLAC title', 'ARTIST=FLAC artist', 'ALBUM=FLAC album'],
    };
    for (const { operation, target, label } of outcomes) {
      const tags = spawnSync('metaflac', ['--no-utf8-convert', '--export-tags-to=-', target],
        { encoding: 'utf8' });
      assert.equal(tags.status, 0, `${label}: ${tags.stderr}`);
      const comments = tags.stdout.split('\n').filter((line) => line !== '');
      for (const comment of expected[operation]) {
        assert.ok(comments.includes(comment), `${label}: ${comment} in ${comments.join(', ')}`);
      }
      if (operation === 'clear') assert.deepStrictEqual(comments, [], label);
      const list = spawnSync('metaflac', ['--list', '--block-type=PICTURE', target],
        { encoding: 'utf8' });
      assert.equal(list.status, 0, `${label}: ${list.stderr}`);
      assert.equal(/type: 3 \(Cover \(front\)\)/.test(list.stdout), operation === 'cover',
        `${label}: a front cover block`);
      const verified = spawnSync('flac', ['-t', '-s', '-w', target], { encoding: 'utf8' });
      assert.equal(verified.status, 0, `${label}: flac -t: ${verified.stderr}`);
    }
  });
