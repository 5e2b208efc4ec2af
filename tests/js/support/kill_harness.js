'use strict';
// The kill test's machinery, shared by tools/kill_test.js (the full run) and
// tests/js/write_kill.test.js (a bounded run): large files made by ffmpeg
// from a noise source, a growing write (a new title and a ~5 MB front cover)
// run in a child process that is killed with SIGKILL at a random moment of
// the write, and the classification of what the kill left behind.
//
// A kill leaves the old file, the new one (what the same write run to the end
// gives), or something else; for something else, whether ffmpeg still decodes
// the same audio. After every kill the file is written once more to the end
// (by the calling process), and its folder must then hold the file alone: a
// leftover of the killed write is removed by the next write of the file.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { addon } = require('./addon.js');

const WRITER = path.join(__dirname, 'kill_writer.js');
const TITLE = 'A title written by a process that may be killed';
const NEXT_TITLE = 'The next write after a kill';

const NOISE = 'anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=7';

// The kill test's file types: how ffmpeg makes each one and about how many
// bytes a second of the noise takes (to choose the duration for a size).
const KILL_TYPES = [
  { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '320k'], bytesPerSecond: 40_000 },
  { name: 'FLAC', ext: 'flac', codec: ['-c:a', 'flac'], bytesPerSecond: 110_000 },
  { name: 'M4A moov-first', ext: 'm4a', codec: ['-c:a', 'alac', '-movflags', '+faststart'],
    bytesPerSecond: 154_000 },
  { name: 'M4A moov-last', ext: 'm4a', codec: ['-c:a', 'alac'], bytesPerSecond: 154_000 },
  { name: 'Ogg', ext: 'ogg', codec: ['-c:a', 'libvorbis', '-q:a', '10'], bytesPerSecond: 46_000 },
  { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'], bytesPerSecond: 176_400 },
  { name: 'AIFF', ext: 'aiff', codec: ['-c:a', 'pcm_s16be'], bytesPerSecond: 176_400 },
  { name: 'WavPack', ext: 'wv', codec: ['-c:a', 'wavpack'], bytesPerSecond: 167_000 },
];

function ffmpeg(args) {
  const result = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`ffmpeg ${args.join(' ')}: ${result.stderr}`);
}

// A noise JPEG of about 5 MB (noise does not compress: its size follows the area).
function makeCover(file) {
  ffmpeg(['-f', 'lavfi', '-i', 'nullsrc=s=2300x2300,geq=random(1)*255:random(2)*255:random(3)*255',
    '-frames:v', '1', '-q:v', '3', file]);
  return file;
}

// A file of the type of about `megabytes` MB of stereo noise.
function makeAudio(type, megabytes, file) {
  const seconds = Math.max(1, Math.round((megabytes * 1e6) / type.bytesPerSecond));
  ffmpeg(['-f', 'lavfi', '-i', `${NOISE}:duration=${seconds}`, '-ac', '2', ...type.codec,
    '-map_metadata', '-1', '-fflags', '+bitexact', file]);
  return file;
}

// The MD5 of the audio ffmpeg decodes from the file, or null when it fails.
function decodedMd5(file) {
  const result = spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 'md5', '-'],
    { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (result.status !== 0 || result.stderr.trim() !== '') return null;
  return result.stdout.trim();
}

// Whether two files hold the same bytes, compared a megabyte at a time.
function sameBytes(a, b) {
  if (fs.statSync(a).size !== fs.statSync(b).size) return false;
  const chunk = 1 << 20;
  const left = Buffer.alloc(chunk);
  const right = Buffer.alloc(chunk);
  const fa = fs.openSync(a, 'r');
  const fb = fs.openSync(b, 'r');
  try {
    for (;;) {
      const n = fs.readSync(fa, left, 0, chunk, null);
      const m = fs.readSync(fb, right, 0, chunk, null);
      if (n !== m) return false;
      if (n === 0) return true;
      if (left.compare(right, 0, m, 0, n) !== 0) return false;
    }
  } finally {
    fs.closeSync(fa);
    fs.closeSync(fb);
  }
}

// Whether the write keeps every old byte where it was (it appends a tag
// after the audio and changes at most a few header bytes): shown in the
// table, as such a write once stayed in place.
function writesInPlace(oldFile, newFile) {
  const before = fs.readFileSync(oldFile);
  const after = fs.readFileSync(newFile);
  if (after.length < before.length) return false;
  let differing = 0;
  for (let i = 0; i < before.length && differing <= 16; i++) {
    if (before[i] !== after[i]) differing++;
  }
  return differing <= 16;
}

function writeArgs(cover) {
  return { title: TITLE, image: { data: cover, picType: 'CoverFront' } };
}

// Starts the writer on `file` and resolves once it has loaded the add-on and
// read the cover; `go()` then starts the write and resolves when the child
// says it has called writeTags.
function startWriter(file, coverFile) {
  const child = spawn(process.execPath, [WRITER, file, coverFile, TITLE], {
    env: process.env,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let buffered = '';
  let stderr = '';
  const waiting = new Map();
  const seen = new Set();
  child.stderr.on('data', (data) => (stderr += data));
  child.stdout.on('data', (data) => {
    buffered += data;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      const message = JSON.parse(buffered.slice(0, newline));
      buffered = buffered.slice(newline + 1);
      for (const key of Object.keys(message)) {
        seen.add(key);
        waiting.get(key)?.(message[key]);
      }
    }
  });
  const exited = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal, stderr })));
  const when = (key) => new Promise((resolve, reject) => {
    if (seen.has(key)) return resolve();
    waiting.set(key, resolve);
    exited.then((how) => reject(new Error(`the writer ended before "${key}": ${JSON.stringify(how)}`)));
  });
  // Settles with "done" or with the failure's message once the write ends.
  const ended = new Promise((resolve) => {
    waiting.set('done', () => resolve('done'));
    waiting.set('failed', (message) => resolve(message));
  });
  return when('ready').then(() => ({
    child,
    exited,
    ended,
    go() {
      child.stdin.write('go\n');
      return when('start');
    },
  }));
}

// The time from the writer's "start" to its "done" on `file`, as the killer
// sees it (the same child, the same first call of the add-on).
async function timedWrite(file, coverFile) {
  const writer = await startWriter(file, coverFile);
  await writer.go();
  const started = process.hrtime.bigint();
  const how = await writer.ended;
  const durationMs = Number(process.hrtime.bigint() - started) / 1e6;
  await writer.exited;
  if (how !== 'done') throw new Error(`the timed write failed: ${how}`);
  return durationMs;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One file type: the source file, the expected new file and the write's
// duration, measured once (a write of a copy run to the end in this process).
async function prepareType(type, { megabytes, dir, coverFile, cover }) {
  const typeDir = path.join(dir, type.name.replace(/\W+/g, '-'));
  const work = path.join(typeDir, 'work');
  fs.mkdirSync(work, { recursive: true });
  const oldFile = makeAudio(type, megabytes, path.join(typeDir, `old.${type.ext}`));
  const newFile = path.join(typeDir, `new.${type.ext}`);
  // The median of three timed writes: the first one often runs colder.
  const durations = [];
  for (let i = 0; i < 3; i++) {
    fs.copyFileSync(oldFile, newFile);
    durations.push(await timedWrite(newFile, coverFile));
  }
  const durationMs = durations.sort((a, b) => a - b)[1];
  const expected = await addon.writeTagsToBuffer(fs.readFileSync(oldFile), writeArgs(cover));
  if (!expected.equals(fs.readFileSync(newFile))) {
    throw new Error(`${type.name}: writeTags and writeTagsToBuffer give different bytes`);
  }
  return {
    type,
    typeDir,
    work,
    oldFile,
    newFile,
    coverFile,
    durationMs,
    size: fs.statSync(oldFile).size,
    inPlace: writesInPlace(oldFile, newFile),
    oldAudio: null,
  };
}

// One kill: a fresh copy of the old file, the writer killed `delayMs` after
// it says it started, the outcome classified, then the next write.
async function killOnce(prepared, delayMs, keepDir) {
  const { type, work, oldFile, newFile, coverFile } = prepared;
  for (const name of fs.readdirSync(work)) fs.rmSync(path.join(work, name), { force: true });
  const file = path.join(work, `file.${type.ext}`);
  fs.copyFileSync(oldFile, file);
  const writer = await startWriter(file, coverFile);
  await writer.go();
  const ended = await Promise.race([sleep(delayMs).then(() => null), writer.ended]);
  const finished = ended !== null && ended !== 'done';
  writer.child.kill('SIGKILL');
  await writer.exited;
  const entriesAfterKill = fs.readdirSync(work).length;
  let outcome;
  if (finished) outcome = 'failed';
  else if (sameBytes(file, oldFile)) outcome = 'old';
  else if (sameBytes(file, newFile)) outcome = 'new';
  else outcome = 'other';
  let audioIntact = true;
  if (outcome === 'other') {
    prepared.oldAudio ??= decodedMd5(oldFile);
    audioIntact = decodedMd5(file) === prepared.oldAudio;
  }
  if (keepDir && outcome === 'other') {
    const kept = path.join(keepDir, `${type.name.replace(/\W+/g, '-')}-${Math.round(delayMs * 1000)}us.${type.ext}`);
    fs.copyFileSync(file, kept);
  }
  // The next write of the file, run to the end, must leave the file alone in
  // its folder.
  let nextWrite = 'ok';
  try {
    await addon.writeTags(file, { title: NEXT_TITLE });
  } catch (error) {
    nextWrite = error.message;
  }
  const leftAfterNextWrite = fs.readdirSync(work).filter((name) => name !== path.basename(file));
  return { delayMs, outcome, audioIntact, entriesAfterKill, nextWrite, leftAfterNextWrite };
}

// Every kill of one type, at moments uniform over the measured duration.
// `keepDir`: where to keep a copy of each file that a kill left neither old
// nor new (for a look at it afterwards).
async function killType(type, { megabytes, kills, dir, coverFile, cover, keepDir, random = Math.random }) {
  const prepared = await prepareType(type, { megabytes, dir, coverFile, cover });
  const results = [];
  for (let i = 0; i < kills; i++) {
    results.push(await killOnce(prepared, random() * prepared.durationMs, keepDir));
  }
  fs.rmSync(prepared.typeDir, { recursive: true, force: true });
  return { prepared, results };
}

// One row of the table: counts of each outcome.
function summarise({ prepared, results }) {
  const count = (predicate) => results.filter(predicate).length;
  return {
    type: prepared.type.name,
    sizeMb: prepared.size / 1e6,
    writeMs: prepared.durationMs,
    inPlace: prepared.inPlace,
    kills: results.length,
    old: count((r) => r.outcome === 'old'),
    new: count((r) => r.outcome === 'new'),
    other: count((r) => r.outcome === 'other'),
    damagedAudio: count((r) => !r.audioIntact),
    failed: count((r) => r.outcome === 'failed'),
    leftoverAfterKill: count((r) => r.entriesAfterKill > 1),
    leftoverAfterNextWrite: count((r) => r.leftAfterNextWrite.length > 0),
    nextWriteFailed: count((r) => r.nextWrite !== 'ok'),
  };
}

module.exports = { KILL_TYPES, makeCover, makeAudio, decodedMd5, sameBytes, killType, summarise };
