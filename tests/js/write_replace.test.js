'use strict';
// Where the file writes write, and what they refuse to write: a write that
// moves the audio makes a new file and renames it over the old one (keeping
// the mode, the name however long, and a symbolic link as a link), one that
// fits writes the tag in place, a file with several names is written in place;
// FIFOs, sockets and devices are refused at once by every path function
// instead of blocking the workers; overlapping writes of one file run one
// after another and leave one of the results a serial order gives.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { failureMessage: rejection, scratchDirs } = require('./support/scratch.js');
const { decodedMd5s, usable } = require('./support/tools.js');

const ENXIO = `No such device or address (os error ${os.constants.errno.ENXIO})`;

const scratchDir = scratchDirs('write-replace');

// A cover large enough that every type's tag outgrows its old space and
// padding, so that the audio after it moves.
const bigCover = Buffer.alloc(96 * 1024);
bigCover.set([0xff, 0xd8, 0xff, 0xe0], 0);
for (let i = 4, x = 7; i < bigCover.length; ++i) {
  x = (x * 1103515245 + 12345) >>> 0;
  bigCover[i] = x >>> 24;
}
const growing = { title: 'moved', image: { data: bigCover, picType: 'CoverFront' } };

const FIXTURES = [
  'mp3/ffmpeg-artist-and-track.mp3',
  'flac/full-tags.flac',
  'ogg/tags.ogg',
  'm4a/tags-faststart.mp4',
  'm4a/write-moov-last.m4a',
];


// The names in the folder that are not the ones the test made.
function strayEntries(dir, made) {
  return fs.readdirSync(dir).filter((name) => !made.includes(name));
}

test('not regular files: every path function fails at once, none blocks a worker', async (t) => {
  const dir = scratchDir(t);
  const fifos = [];
  for (let i = 0; i < 20; ++i) {
    const fifo = path.join(dir, `pipe-${i}.mp3`);
    const made = spawnSync('mkfifo', [fifo]);
    assert.equal(made.status, 0, `mkfifo: ${made.stderr}`);
    fifos.push(fifo);
  }
  const socketPath = path.join(dir, 'socket.mp3');
  const server = net.createServer();
  await new Promise((resolve) => server.listen(socketPath, resolve));
  t.after(() => server.close());
  const devices = ['/dev/null', '/dev/zero'].filter((device) => fs.existsSync(device));
  const openFailed = `Failed to open file: ${ENXIO}`;
  const readFailed = `Failed to read file: ${ENXIO}`;
  const calls = [
    ['readTags', (p) => addon.readTags(p), openFailed],
    ['writeTags', (p) => addon.writeTags(p, { title: 'never' }), openFailed],
    ['clearTags', (p) => addon.clearTags(p), openFailed],
    ['readCoverImageFromFile', (p) => addon.readCoverImageFromFile(p), readFailed],
    ['writeCoverImageToFile', (p) => addon.writeCoverImageToFile(p, bigCover), readFailed],
  ];
  // Everything in flight at once, more calls than there are workers, and a
  // read of a real file behind them: a call that blocked would hold its
  // worker and this test would never end.
  const pending = [];
  for (const target of [...fifos, socketPath, ...devices]) {
    for (const [name, call, message] of calls) {
      pending.push(rejection(call(target)).then((got) => [`${name} ${target}`, got, message]));
    }
  }
  const real = await addon.readTags(fixture('mp3/ffmpeg-artist-and-track.mp3'));
  assert.equal(real.title, 'FF MP3');
  for (const [what, got, message] of await Promise.all(pending)) assert.equal(got, message, what);
  for (const fifo of fifos) assert.ok(fs.statSync(fifo).isFIFO(), `${fifo} is still a FIFO`);
  assert.deepStrictEqual(strayEntries(dir, [...fifos.map((f) => path.basename(f)), 'socket.mp3']),
    []);
});

test('a write that moves the audio replaces the file; one that fits writes in place',
  async (t) => {
    const dir = scratchDir(t);
    const mode = 0o640;
    for (const relative of FIXTURES) {
      const file = path.join(dir, path.basename(relative));
      fs.writeFileSync(file, fixtureBytes(relative));
      fs.chmodSync(file, mode);
      const before = fs.statSync(file);
      await addon.writeTags(file, growing);
      const grown = fs.statSync(file);
      // Also where moov ends the file: its ilst grows over its old bytes.
      assert.notEqual(grown.ino, before.ino, `${relative}: a new file took the name`);
      assert.equal(grown.mode & 0o7777, mode, `${relative}: the mode is kept`);
      assert.ok(fs.readFileSync(file).equals(await addon.writeTagsToBuffer(
        fixtureBytes(relative), growing)), `${relative}: the bytes of the Buffer form`);
      // The grown tag left room: a title of the same length fits it.
      await addon.writeTags(file, { title: 'MOVED' });
      assert.equal(fs.statSync(file).ino, grown.ino, `${relative}: written in place`);
      assert.equal((await addon.readTags(file)).title, 'MOVED', relative);
    }
    // A tag added at the end (an "ID3 " chunk after the audio, the RIFF size
    // rewritten) moves no audio, but a write cut short would leave a third
    // state: it takes a replacement as well.
    const wav = path.join(dir, 'list-info-only.wav');
    fs.writeFileSync(wav, fixtureBytes('wav/list-info-only.wav'));
    const before = fs.statSync(wav);
    await addon.writeTags(wav, growing);
    const after = fs.statSync(wav);
    assert.notEqual(after.ino, before.ino, 'a tag appended through a replacement');
    assert.ok(after.size > before.size);
    assert.equal((await addon.readTags(wav)).title, 'moved');
    assert.deepStrictEqual(strayEntries(dir, [...FIXTURES.map((f) => path.basename(f)),
      'list-info-only.wav']), []);
  });

test('symbolic links stay links; their targets are replaced', async (t) => {
  const dir = scratchDir(t);
  fs.mkdirSync(path.join(dir, 'music'));
  const target = path.join(dir, 'music', 'song.flac');
  fs.writeFileSync(target, fixtureBytes('flac/full-tags.flac'));
  // A relative link, and a link to that link from another folder.
  const link = path.join(dir, 'music', 'link.flac');
  fs.symlinkSync('song.flac', link);
  const outer = path.join(dir, 'outer.flac');
  fs.symlinkSync(path.join('music', 'link.flac'), outer);
  const calls = [
    [link, () => addon.writeTags(link, growing)],
    [outer, () => addon.clearTags(outer)],
    [outer, () => addon.writeCoverImageToFile(outer, bigCover)],
  ];
  let expected = fixtureBytes('flac/full-tags.flac');
  for (const [via, call] of calls) {
    await call();
    assert.ok(fs.lstatSync(link).isSymbolicLink(), `after a write through ${via}`);
    assert.ok(fs.lstatSync(outer).isSymbolicLink(), `after a write through ${via}`);
    assert.equal(fs.readlinkSync(link), 'song.flac');
    assert.ok(fs.lstatSync(target).isFile());
  }
  expected = await addon.writeTagsToBuffer(expected, growing);
  expected = await addon.clearTagsToBuffer(expected);
  expected = await addon.writeCoverImageToBuffer(expected, bigCover);
  assert.ok(fs.readFileSync(target).equals(expected), 'the target holds the three writes');
  assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'music')).sort(), ['link.flac', 'song.flac']);
});

test('a file of the longest name is replaced, leaving nothing beside it', async (t) => {
  const dir = scratchDir(t);
  for (const relative of ['mp3/ffmpeg-artist-and-track.mp3', 'ogg/tags.ogg']) {
    const extension = path.extname(relative);
    const name = 'n'.repeat(255 - extension.length) + extension;
    const file = path.join(dir, name);
    fs.writeFileSync(file, fixtureBytes(relative));
    const before = fs.statSync(file).ino;
    await addon.writeTags(file, growing);
    assert.notEqual(fs.statSync(file).ino, before, `${relative}: replaced`);
    assert.equal((await addon.readTags(file)).title, 'moved');
    assert.deepStrictEqual(fs.readdirSync(dir), [name]);
    fs.rmSync(file);
  }
});

test('a file with several hard links is written in place, seen by every name', async (t) => {
  const dir = scratchDir(t);
  const file = path.join(dir, 'song.mp3');
  const other = path.join(dir, 'other-name.mp3');
  fs.writeFileSync(file, fixtureBytes('mp3/ffmpeg-artist-and-track.mp3'));
  fs.linkSync(file, other);
  const before = fs.statSync(file).ino;
  await addon.writeTags(file, growing);
  assert.equal(fs.statSync(file).ino, before);
  assert.equal(fs.statSync(other).ino, before);
  assert.equal((await addon.readTags(other)).title, 'moved');
  assert.deepStrictEqual(fs.readdirSync(dir).sort(), ['other-name.mp3', 'song.mp3']);
});

// Every order in which the calls could run one after another.
function permutations(items) {
  if (items.length <= 1) return [items];
  return items.flatMap((item, i) =>
    permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]));
}

test('overlapping writes and a clear of one file, also through a link, end as a serial order',
  async (t) => {
    const dir = scratchDir(t);
    const records = {
      a: { title: 'first', image: { data: bigCover, picType: 'CoverFront' } },
      b: { title: 'second', artists: ['Somebody'] },
    };
    const finals = [];
    for (const relative of FIXTURES) {
      const original = fixtureBytes(relative);
      const operations = [
        { buffer: (bytes) => addon.writeTagsToBuffer(bytes, records.a),
          file: (p) => addon.writeTags(p, records.a) },
        { buffer: (bytes) => addon.clearTagsToBuffer(bytes), file: (p) => addon.clearTags(p) },
        { buffer: (bytes) => addon.writeTagsToBuffer(bytes, records.b),
          file: (p) => addon.writeTags(p, records.b) },
      ];
      const serial = [];
      for (const order of permutations(operations)) {
        let bytes = original;
        for (const operation of order) bytes = await operation.buffer(bytes);
        serial.push(bytes);
      }
      for (let round = 0; round < 6; ++round) {
        const file = path.join(dir, `${round}-${path.basename(relative)}`);
        const link = `${file}.link`;
        fs.writeFileSync(file, original);
        fs.symlinkSync(path.basename(file), link);
        await Promise.all(operations.map((operation, i) =>
          operation.file((i + round) % 2 === 0 ? file : link)));
        const written = fs.readFileSync(file);
        assert.ok(serial.some((bytes) => bytes.equals(written)),
          `${relative}, round ${round}: the bytes of one serial order`);
        finals.push(file);
      }
    }
    assert.deepStrictEqual(fs.readdirSync(dir).filter((name) => !name.endsWith('.link') &&
      !finals.includes(path.join(dir, name))), []);
    if (!usable(t, 'ffmpeg')) return;
    const scratch = scratchDir(t);
    const originals = FIXTURES.map((relative) => fixture(relative));
    const decoded = await decodedMd5s([...originals, ...finals], scratch);
    FIXTURES.forEach((relative, i) => {
      const want = decoded.get(originals[i]).md5;
      assert.ok(want, `${relative} decodes`);
      for (const file of finals.filter((f) => f.endsWith(path.basename(relative)))) {
        assert.equal(decoded.get(file).md5, want, `${file}: the same audio`);
      }
    });
  });

test('fifty writes of one file in flight, with reads of other files beside them', async (t) => {
  const dir = scratchDir(t);
  const file = path.join(dir, 'song.flac');
  const original = fixtureBytes('flac/full-tags.flac');
  fs.writeFileSync(file, original);
  const titles = Array.from({ length: 50 }, (_, i) => `title ${String(i).padStart(2, '0')}`);
  const writes = titles.map((title, i) =>
    addon.writeTags(file, i % 5 === 0 ? { title, image: { data: bigCover, picType: 'CoverFront' } }
      : { title }));
  const reads = Array.from({ length: 40 }, () => addon.readTags(fixture('ogg/tags.ogg')));
  for (const read of await Promise.all(reads)) assert.equal(read.title, 'Ogg Title');
  await Promise.all(writes);
  const after = await addon.readTags(file);
  assert.ok(titles.includes(after.title), after.title);
  const before = await addon.readTags(fixture('flac/full-tags.flac'));
  const rest = ({ title, image, allImages, ...fields }) => fields;
  assert.deepStrictEqual(rest(after), rest(before), 'the other fields as they were');
  assert.deepStrictEqual(fs.readdirSync(dir), ['song.flac']);
});

test('a file that another program keeps changing still reads', async (t) => {
  const dir = scratchDir(t);
  const file = path.join(dir, 'growing.flac');
  fs.writeFileSync(file, fixtureBytes('flac/full-tags.flac'));
  // Appends after the audio until it is told to stop, as a download would.
  const appender = spawn(process.execPath, ['-e', `
    const fs = require('node:fs');
    const fd = fs.openSync(${JSON.stringify(file)}, 'a');
    process.stdout.write('ready\\n');
    for (;;) fs.writeSync(fd, Buffer.alloc(64));
  `], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => appender.kill('SIGKILL'));
  await new Promise((resolve) => appender.stdout.once('data', resolve));
  const expected = await addon.readTags(fixture('flac/full-tags.flac'));
  for (let i = 0; i < 20; ++i) {
    const [tags, cover] = await Promise.all([addon.readTags(file),
      addon.readCoverImageFromFile(file)]);
    assert.deepStrictEqual(tags, expected);
    assert.deepStrictEqual(cover, expected.image?.data ?? null);
  }
});
