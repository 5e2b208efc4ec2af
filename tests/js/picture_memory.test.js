'use strict';
// The memory behind the pictures that reads hand back: it is reused by later
// reads only once JavaScript has let go of the Buffers over it, it all goes
// back once a process has collected its garbage and stayed idle, and worker
// threads that end with reads of covers pending leave nothing behind.
//
// Each case runs in a child process started with --expose-gc, so that what
// it measures is its own memory only.

const test = require('node:test');
const assert = require('node:assert/strict');
const { runNode, jsonLines } = require('./support/child.js');

const COVERS = require.resolve('./support/cover_sources.js');

// The sanitizer's allocator keeps freed memory aside to catch uses after
// free, so the resident size says nothing there; the host's count of
// external memory still does.
const RSS_MEANINGFUL = !(process.env.LD_PRELOAD ?? '').includes('asan');

// Shared by the child scripts: files and Buffers with 150 KB covers, a check
// of every record read, and the memory measured once the garbage is
// collected and the process has been idle long enough for the reuse pool to
// let go.
const CHILD_PRELUDE = `
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const { coverBytes, mp3WithCover, writeMp3sWithCovers } = require(${JSON.stringify(COVERS)});
  const COVER_SIZE = 150 * 1024;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-covers-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const files = writeMp3sWithCovers(dir, 8, COVER_SIZE);
  const buffers = files.map((_, seed) => mp3WithCover(COVER_SIZE, seed));
  const expected = files.map((_, seed) => coverBytes(COVER_SIZE, seed));
  const tick = () => new Promise((resolve) => setImmediate(resolve));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  function check(record, seed) {
    if (record.title !== 'Cover ' + seed || !record.image.data.equals(expected[seed]) ||
        !record.allImages[0].data.equals(expected[seed])) {
      throw new Error('wrong record for cover ' + seed);
    }
  }
  async function settled() {
    for (let round = 0; round < 3; round++) {
      globalThis.gc();
      // Finalizers of collected Buffers run from the event loop.
      for (let i = 0; i < 10; i++) await tick();
    }
    await sleep(1000);
    globalThis.gc();
    await tick();
    const { rss, external } = process.memoryUsage();
    return { rss, external };
  }
  // Reads every source in turn, path and Buffer alternately, with
  // \`inflight\` calls at a time.
  async function readMany(count, inflight) {
    let next = 0;
    async function lane() {
      while (next < count) {
        const i = next++;
        const seed = i % files.length;
        check(i % 2 ? await addon.readTags(files[seed]) : await addon.readTagsFromBuffer(buffers[seed]),
              seed);
      }
    }
    await Promise.all(Array.from({ length: inflight }, lane));
  }
`;

const MB = 1024 * 1024;

test('10,000 reads of covers leave no memory behind once collected and idle', async () => {
  const script = `${CHILD_PRELUDE}
    (async () => {
      await readMany(200, 4);
      const before = await settled();
      await readMany(10000, 4);
      const after = await settled();
      console.log(JSON.stringify({ rss: after.rss - before.rss,
                                   external: after.external - before.external }));
    })();
  `;
  const result = await runNode(script, { flags: ['--expose-gc'] });
  assert.equal(result.code, 0, result.stderr);
  const [growth] = jsonLines(result.stdout);
  assert.ok(Math.abs(growth.external) < 1 * MB, `external memory grew by ${growth.external} bytes`);
  if (RSS_MEANINGFUL) assert.ok(growth.rss < 16 * MB, `resident memory grew by ${growth.rss} bytes`);
});

test('a Buffer kept from a read is never overwritten by the reads after it', async () => {
  // Released picture memory is reused at once: only memory that no Buffer
  // views any more may be.
  const script = `${CHILD_PRELUDE}
    (async () => {
      const kept = [];
      for (let seed = 0; seed < files.length; seed++) {
        kept.push(await addon.readTags(files[seed]), await addon.readTagsFromBuffer(buffers[seed]));
        kept.push({ cover: await addon.readCoverImageFromFile(files[seed]) });
      }
      for (let round = 0; round < 20; round++) {
        await readMany(100, 8);
        globalThis.gc();
        await tick();
      }
      let intact = 0;
      for (const [i, record] of kept.entries()) {
        const seed = Math.floor(i / 3);
        const data = record.cover ?? record.image.data;
        if (data.equals(expected[seed]) &&
            (record.cover || record.allImages[0].data.equals(expected[seed]))) intact++;
      }
      console.log(JSON.stringify({ kept: kept.length, intact }));
    })();
  `;
  const result = await runNode(script, { flags: ['--expose-gc'] });
  assert.equal(result.code, 0, result.stderr);
  assert.deepEqual(jsonLines(result.stdout), [{ kept: 24, intact: 24 }]);
});

test('worker threads terminated with reads of covers pending', async () => {
  // Their results are freed wherever they are when the environment goes: on
  // the pool's threads, in the settlement queue, or as Buffers the host
  // finalizes at its teardown. The main thread keeps reading meanwhile.
  const worker = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { addon } = require(${JSON.stringify(require.resolve('./support/addon.js'))});
    const { mp3WithCover } = require(${JSON.stringify(COVERS)});
    const buffers = Array.from({ length: 4 }, (_, seed) => mp3WithCover(150 * 1024, seed));
    const settled = [];
    for (let i = 0; i < 100; i++) {
      const seed = i % 4;
      const call = [
        () => addon.readTagsFromBuffer(buffers[seed]),
        () => addon.readTags(workerData.files[seed]),
        () => addon.readCoverImageFromBuffer(buffers[seed]),
        () => addon.readCoverImageFromFile(workerData.files[seed]),
      ][i % 4];
      settled.push(call().then(() => 1, () => 0));
    }
    // Some results are already back, some Buffers made, others in flight.
    Promise.race(settled).then(() => parentPort.postMessage('started'));
  `;
  const script = `${CHILD_PRELUDE}
    const { Worker } = require('node:worker_threads');
    const runWorker = () => new Promise((resolve, reject) => {
      const w = new Worker(${JSON.stringify(worker)}, { eval: true, workerData: { files } });
      w.on('message', () => w.terminate());
      w.on('error', reject);
      w.on('exit', resolve);
    });
    (async () => {
      await readMany(100, 4);
      const before = await settled();
      for (let round = 0; round < 10; round++) {
        await Promise.all([runWorker(), runWorker(), runWorker(), readMany(100, 4)]);
      }
      const after = await settled();
      console.log(JSON.stringify({ rss: after.rss - before.rss,
                                   external: after.external - before.external }));
    })();
  `;
  const result = await runNode(script, { flags: ['--expose-gc'] });
  assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null },
    result.stderr);
  const [growth] = jsonLines(result.stdout);
  assert.ok(Math.abs(growth.external) < 1 * MB, `external memory grew by ${growth.external} bytes`);
  // Thirty worker environments came and went: their heaps and the C
  // library's per-thread memory may stay, but not the 15 MB of covers each
  // of them read.
  if (RSS_MEANINGFUL) assert.ok(growth.rss < 32 * MB, `resident memory grew by ${growth.rss} bytes`);
});
