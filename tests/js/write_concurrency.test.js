'use strict';
// Writes of one file never interleave: many writes in flight over many
// files, many at once on one file (with clears and cover writes among them),
// and two processes writing one file. Each file ends as exactly one of the
// states its writes could leave one after another (every record sets every
// field, so the last write decides them all) and decodes to the same audio;
// reads that run during the writes see one of those states or fail as a read
// of a damaged file does, never a mix.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { addon } = require('./support/addon.js');
const { makeShortFiles, record, jpegLike, States, isNormalReadFailure } = require(
  './support/concurrent_records.js');
const { decodedMd5s, usable } = require('./support/tools.js');

const WRITER = path.join(__dirname, 'support', 'concurrent_writer.js');

let dir;
let sources; // [{ name, file }], one per type, made by ffmpeg
let sourceAudio; // decoded MD5 by source file

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-concurrency-'));
});

after(() => {
  fs.rmSync(dir, { recursive: true, force: true });
});

async function setUp(t) {
  if (!usable(t, 'ffmpeg')) return false;
  if (!sources) {
    sources = makeShortFiles(dir);
    const md5s = await decodedMd5s(sources.map((s) => s.file), dir);
    sourceAudio = new Map(sources.map((s) => [s.file, md5s.get(s.file).md5]));
    for (const s of sources) assert.ok(sourceAudio.get(s.file), `ffmpeg decodes ${s.file}`);
  }
  return true;
}

// Reads `file` again and again until `flag.done` is set, keeping what each
// read gave; `judgeReads` then checks them: each must be one of the states
// or fail as a read of a damaged file does.
// At most this many reads are kept, so that a reader that runs ahead of the
// writes (each read keeps its record, covers and all) stays in bounded memory.
const MAX_READS = 1000;

async function readWhile(file, flag, reads) {
  while (!flag.done && reads.length < MAX_READS) {
    try {
      reads.push({ file, tags: await addon.readTags(file) });
    } catch (error) {
      reads.push({ file, error });
    }
  }
}

async function judgeReads(reads, statesOf) {
  const seen = { good: 0, failed: 0, mixed: [] };
  for (const { file, tags, error } of reads) {
    if (error) {
      if (isNormalReadFailure(error)) seen.failed++;
      else seen.mixed.push({ file: path.basename(file), error: error.message });
    } else if (await statesOf(file).holds(tags)) {
      seen.good++;
    } else {
      seen.mixed.push({ file: path.basename(file), title: tags.title, fields: Object.keys(tags),
        imageBytes: tags.image?.data.length });
    }
  }
  return seen;
}

async function assertDecodesAsSource(files, sourceOf) {
  const md5s = await decodedMd5s(files, dir);
  const wrong = files.filter((file) => md5s.get(file).md5 !== sourceAudio.get(sourceOf(file)));
  assert.deepEqual(wrong.map((file) => ({ file: path.basename(file), ...md5s.get(file) })), [],
    'files whose audio changed');
}

test('10,000 writes in flight over 1,000 files: each file ends as one of its records', async (t) => {
  if (!(await setUp(t))) return;
  const work = path.join(dir, 'many');
  fs.mkdirSync(work);
  const FILES = 1000;
  const PER_FILE = 10;
  const files = Array.from({ length: FILES }, (_, f) => {
    const source = sources[f % sources.length];
    const file = path.join(work, `${String(f).padStart(4, '0')}${path.extname(source.file)}`);
    fs.copyFileSync(source.file, file);
    return { file, source: source.file, label: `file ${f}` };
  });
  const statesOf = new Map(files.map(({ file, source, label }) => [file, new States(
    fs.readFileSync(source), Array.from({ length: PER_FILE }, (_, k) => record(label, k)))]));

  const flag = { done: false };
  const reads = [];
  // A few readers go round the files while the writes run.
  const readers = Array.from({ length: 4 }, async (_, r) => {
    for (let i = r * 250; !flag.done; i = (i + 37) % FILES) {
      try {
        reads.push({ file: files[i].file, tags: await addon.readTags(files[i].file) });
      } catch (error) {
        reads.push({ file: files[i].file, error });
      }
    }
  });

  // Every write is issued before any settles, the ten of a file one after
  // another, so that the pool's workers take them up together.
  const writes = [];
  const started = Date.now();
  for (const { file, label } of files) {
    for (let k = 0; k < PER_FILE; k++) writes.push(addon.writeTags(file, record(label, k)));
  }
  const settled = await Promise.allSettled(writes);
  flag.done = true;
  await Promise.all(readers);
  t.diagnostic(`writes settled in ${Date.now() - started} ms`);
  const seen = await judgeReads(reads, (file) => statesOf.get(file));

  const failures = settled.filter((s) => s.status === 'rejected').map((s) => s.reason.message);
  const wrong = [];
  for (const { file } of files) {
    let tags;
    try {
      tags = await addon.readTags(file);
    } catch (error) {
      wrong.push({ file: path.basename(file), error: error.message });
      continue;
    }
    const title = tags.title ?? '';
    if (!title.startsWith(`file ${Number(path.basename(file).slice(0, 4))} write `) ||
        !(await statesOf.get(file).holds(tags))) {
      wrong.push({ file: path.basename(file), title });
    }
  }
  t.diagnostic(`files checked after ${Date.now() - started} ms; reads during the writes: ${seen.good} ` +
    `saw a state, ${seen.failed} failed as on a damaged file`);
  const counts = {
    failedWrites: failures.length,
    unreadableFiles: wrong.filter((w) => w.error).length,
    wrongFiles: wrong.filter((w) => !w.error).length,
    mixedReads: seen.mixed.length,
  };
  const details = JSON.stringify({ failures: [...new Set(failures)], wrong: wrong.slice(0, 5),
    mixed: seen.mixed.slice(0, 5) });
  assert.deepEqual(counts, { failedWrites: 0, unreadableFiles: 0, wrongFiles: 0, mixedReads: 0 }, details);
  await assertDecodesAsSource(files.map((f) => f.file), (file) => files.find((f) => f.file === file).source);
});

test('50 writes at once on one file, clears and cover writes among them', async (t) => {
  if (!(await setUp(t))) return;
  const TRIALS_PER_TYPE = 2;
  const covers = Array.from({ length: 5 }, (_, i) => jpegLike(300 + i * 4000, 1000 + i));
  const problems = [];
  const ended = [];
  for (const [s, source] of sources.entries()) {
    for (let trial = 0; trial < TRIALS_PER_TYPE; trial++) {
      const file = path.join(dir, `one-${s}-${trial}${path.extname(source.file)}`);
      fs.copyFileSync(source.file, file);
      const label = `trial ${s}.${trial}`;
      const records = Array.from({ length: 40 }, (_, k) => record(label, k));
      const states = new States(fs.readFileSync(source.file), records, covers);
      // 40 writes, 5 clears and 5 cover writes, interleaved.
      const operations = [];
      let written = 0;
      for (let i = 0; i < 50; i++) {
        if (i % 10 === 3) operations.push(addon.clearTags(file));
        else if (i % 10 === 7) operations.push(addon.writeCoverImageToFile(file, covers[(i / 10) | 0]));
        else operations.push(addon.writeTags(file, records[written++]));
      }
      const flag = { done: false };
      const reads = [];
      const reader = readWhile(file, flag, reads);
      const settled = await Promise.allSettled(operations);
      flag.done = true;
      await reader;
      const seen = await judgeReads(reads, () => states);
      for (const s2 of settled) if (s2.status === 'rejected') problems.push(`${label}: ${s2.reason.message}`);
      for (const m of seen.mixed) problems.push(`${label}: a read during the writes saw ${JSON.stringify(m)}`);
      try {
        const tags = await addon.readTags(file);
        if (!(await states.holds(tags))) problems.push(`${label}: ends as none of its states (${tags.title})`);
      } catch (error) {
        problems.push(`${label}: does not read: ${error.message}`);
      }
      ended.push({ file, source: source.file });
    }
  }
  assert.deepEqual(problems, []);
  await assertDecodesAsSource(ended.map((e) => e.file), (file) => ended.find((e) => e.file === file).source);
});

function startWriter(file, label, count) {
  const child = spawn(process.execPath, [WRITER, file, label, String(count)], {
    env: process.env,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (data) => (stderr += data));
  const ready = new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      stdout += data;
      if (stdout.startsWith('ready\n')) resolve();
    });
    child.on('close', () => reject(new Error(`the writer ended before it was ready: ${stderr}`)));
  });
  const ended = new Promise((resolve) => child.on('close', (code, signal) => {
    const last = stdout.trim().split('\n').pop();
    resolve({ code, signal, stderr, result: last.startsWith('{') ? JSON.parse(last) : null });
  }));
  return { child, ready, ended };
}

test('two processes writing one file at once: it ends as one of their records', async (t) => {
  if (!(await setUp(t))) return;
  const ROUNDS = 3;
  const WRITES = 12;
  const problems = [];
  const ended = [];
  for (const [s, source] of sources.entries()) {
    for (let round = 0; round < ROUNDS; round++) {
      const file = path.join(dir, `two-${s}-${round}${path.extname(source.file)}`);
      fs.copyFileSync(source.file, file);
      const labels = [`process A ${s}.${round}`, `process B ${s}.${round}`];
      const writers = labels.map((label) => startWriter(file, label, WRITES));
      await Promise.all(writers.map((w) => w.ready));
      for (const w of writers) w.child.stdin.end('go\n');
      const states = new States(fs.readFileSync(source.file),
        labels.flatMap((label) => Array.from({ length: WRITES }, (_, k) => record(label, k))));
      const flag = { done: false };
      const reads = [];
      const reader = readWhile(file, flag, reads);
      const results = await Promise.all(writers.map((w) => w.ended));
      flag.done = true;
      await reader;
      const seen = await judgeReads(reads, () => states);
      const where = `${source.name}, round ${round}`;
      for (const r of results) {
        if (r.code !== 0 || !r.result) problems.push(`${where}: a writer ended with ${r.code} ${r.signal} ${r.stderr}`);
        else for (const message of r.result.failures) problems.push(`${where}: a write failed: ${message}`);
      }
      for (const m of seen.mixed) problems.push(`${where}: a read during the writes saw ${JSON.stringify(m)}`);
      try {
        const tags = await addon.readTags(file);
        if (!labels.some((label) => tags.title?.startsWith(label)) || !(await states.holds(tags))) {
          problems.push(`${where}: ends as none of the records (${tags.title})`);
        }
      } catch (error) {
        problems.push(`${where}: does not read: ${error.message}`);
      }
      ended.push({ file, source: source.file });
    }
  }
  assert.deepEqual(problems, []);
  await assertDecodesAsSource(ended.map((e) => e.file), (file) => ended.find((e) => e.file === file).source);
});
