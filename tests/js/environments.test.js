'use strict';
// The module in several JavaScript environments at once: worker threads that
// load it side by side, end while their calls are pending, or load it before
// the main thread does; and the main thread exiting with calls pending.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const { Worker } = require('node:worker_threads');
const { addon } = require('./support/addon.js');
const { prelude, runNode, jsonLines } = require('./support/child.js');

// A worker that loads the module, starts `calls` buffer calls at once and
// reports when they are started and when every one has settled (with a
// count of the messages they settled with).
const CALLING_WORKER = `
  const { parentPort, workerData } = require('node:worker_threads');
  ${prelude}
  const audio = Buffer.alloc(workerData.bytes, 0x20);
  const picture = Buffer.alloc(64, 7);
  const calls = [];
  for (let i = 0; i < workerData.calls; i++) {
    switch (i % 4) {
      case 0: calls.push(addon.readTagsFromBuffer(audio)); break;
      case 1: calls.push(addon.writeTagsToBuffer(Buffer.from(audio),
                { title: 't', image: { data: picture, picType: 'CoverFront' } })); break;
      case 2: calls.push(addon.clearTagsToBuffer(audio)); break;
      default: calls.push(addon.writeCoverImageToBuffer(audio, picture));
    }
  }
  parentPort.postMessage({ started: calls.length });
  Promise.allSettled(calls).then((outcomes) => {
    const messages = {};
    for (const outcome of outcomes) {
      const key = outcome.status === 'rejected' ? outcome.reason.message : 'fulfilled';
      messages[key] = (messages[key] ?? 0) + 1;
    }
    parentPort.postMessage({ settled: outcomes.length, messages });
  });
`;

const EXPECTED_MESSAGES = (calls) => ({
  'Failed to read audio file': (calls / 4) * 3,
  'Failed to write cover image to buffer: Failed to read audio file': calls / 4,
});

// Starts a calling worker; resolves with its reports and exit code. When
// `terminate` is set, the worker is terminated as soon as its calls started.
function runCallingWorker({ calls, bytes, terminate }) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(CALLING_WORKER, { eval: true, workerData: { calls, bytes } });
    const reports = [];
    worker.on('message', (report) => {
      reports.push(report);
      if (terminate && report.started !== undefined) worker.terminate();
    });
    worker.on('error', reject);
    worker.on('exit', (code) => resolve({ reports, code }));
  });
}

test('workers side by side, some terminated with calls pending: every surviving call settles',
  async () => {
    const calls = 400;
    for (let round = 0; round < 3; round++) {
      const workers = Array.from({ length: 6 }, (_, i) =>
        runCallingWorker({ calls, bytes: 64 * 1024, terminate: i % 2 === 1 }));
      // The main environment keeps calling meanwhile.
      const mainCalls = Array.from({ length: 100 }, () =>
        addon.readTagsFromBuffer(Buffer.alloc(1024)).catch((error) => error.message));
      const results = await Promise.all(workers);
      for (const [i, { reports, code }] of results.entries()) {
        assert.equal(reports[0].started, calls);
        if (i % 2 === 1) continue;  // terminated: its promises stay pending
        assert.equal(code, 0);
        assert.deepEqual(reports.slice(1),
          [{ settled: calls, messages: EXPECTED_MESSAGES(calls) }]);
      }
      assert.deepEqual(new Set(await Promise.all(mainCalls)),
        new Set(['Failed to read audio file']));
    }
  });

test('workers terminated while the pool is still copying their Buffers', async () => {
  // The host frees a terminated worker's Buffers as soon as its environment
  // is torn down; copies in progress must finish first, later ones must not
  // start.
  const script = `
    const { Worker } = require('node:worker_threads');
    const code = ${JSON.stringify(`
      ${prelude}
      // One Buffer for every call: starting the calls is quick, so most of
      // the copies are still queued when the worker ends.
      const big = Buffer.alloc(8 << 20, 1);
      const picture = Buffer.alloc(1 << 20, 2);
      for (let i = 0; i < 200; i++) {
        addon.readTagsFromBuffer(big).catch(() => {});
        addon.writeTagsToBuffer(big, { image: { data: picture, picType: 'Other' } })
          .catch(() => {});
      }
      require('node:worker_threads').parentPort.postMessage('started');
    `)};
    (async () => {
      for (let round = 0; round < 20; round++) {
        await new Promise((resolve) => {
          const worker = new Worker(code, { eval: true });
          worker.on('message', () => worker.terminate());
          worker.on('exit', resolve);
        });
      }
      console.log(JSON.stringify('all rounds ended'));
    })();
  `;
  const result = await runNode(script);
  assert.deepEqual({ code: result.code, signal: result.signal, printed: jsonLines(result.stdout) },
    { code: 0, signal: null, printed: ['all rounds ended'] }, result.stderr);
});

test('a worker releases its borrowed Buffers in its own environment', async () => {
  const script = `
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(${JSON.stringify(`
      const { parentPort } = require('node:worker_threads');
      ${prelude}
      const tick = () => new Promise((resolve) => setImmediate(resolve));
      (async () => {
        const refs = [];
        await (async () => {
          const audio = Buffer.alloc(256, 1);
          const picture = Buffer.alloc(256, 2);
          refs.push(new WeakRef(audio), new WeakRef(picture));
          await Promise.allSettled([
            addon.readTagsFromBuffer(audio),
            addon.writeTagsToBuffer(audio, { image: { data: picture, picType: 'CoverFront' } }),
            addon.writeCoverImageToBuffer(audio, picture),
          ]);
        })();
        for (let round = 0; round < 10; round++) { await tick(); globalThis.gc(); }
        parentPort.postMessage(refs.filter((ref) => ref.deref()).length);
      })();
    `)}, { eval: true });
    worker.on('message', (alive) => console.log(JSON.stringify({ alive })));
  `;
  const result = await runNode(script, { flags: ['--expose-gc'] });
  assert.equal(result.code, 0, result.stderr);
  assert.deepEqual(jsonLines(result.stdout), [{ alive: 0 }]);
});

test('environments after the first reuse its worker pool', { skip: !fs.existsSync('/proc/self/task') },
  async () => {
    // Threads of this process while a worker thread is alive, with and
    // without the module loaded in it: a pool of its own would add workers.
    const threadsWhileWorkerRuns = (code) => new Promise((resolve, reject) => {
      const worker = new Worker(code + "require('node:worker_threads').parentPort.postMessage(1);",
        { eval: true });
      worker.on('message', () => {
        const threads = fs.readdirSync('/proc/self/task').length;
        worker.terminate().then(() => resolve(threads));
      });
      worker.on('error', reject);
    });
    await addon.readTagsFromBuffer(Buffer.alloc(1)).catch(() => {});
    const without = await threadsWhileWorkerRuns('');
    const withModule = await threadsWhileWorkerRuns(prelude);
    // The host's own threads come and go a little under load; a pool of the
    // worker's own would add one thread per processor.
    const poolSize = os.availableParallelism?.() ?? os.cpus().length;
    assert.ok(withModule < without + poolSize, `${withModule} threads against ${without}`);
  });

test('the module loaded first by workers that end keeps working for later environments',
  async () => {
    // Nothing but the workers has loaded the library when they end; the host
    // then closes it, and the pool threads must still find their code.
    const script = `
      const { Worker } = require('node:worker_threads');
      const worker = (code) => new Promise((resolve) => {
        const w = new Worker(${JSON.stringify(prelude)} + code, { eval: true });
        w.on('message', () => w.terminate());
        w.on('exit', resolve);
      });
      (async () => {
        await worker("addon.readTagsFromBuffer(Buffer.alloc(8)).catch(() => process.exit(0));");
        // The calls are still pending when the worker ends; one that
        // settles first must not count as an unhandled rejection.
        await worker("for (let i = 0; i < 200; i++) " +
                     "addon.readTagsFromBuffer(Buffer.alloc(1 << 16)).catch(() => {});" +
                     "require('node:worker_threads').parentPort.postMessage('started');");
        await new Promise((resolve) => setTimeout(resolve, 200));
        ${prelude}
        const message = await addon.readTagsFromBuffer(Buffer.alloc(8)).catch((e) => e.message);
        await worker("addon.clearTagsToBuffer(Buffer.alloc(8)).catch(() => process.exit(0));");
        console.log(JSON.stringify({ message }));
      })();
    `;
    const result = await runNode(script, { loadAddon: false });
    assert.equal(result.signal, null, result.stderr);
    assert.equal(result.code, 0, result.stderr);
    assert.deepEqual(jsonLines(result.stdout), [{ message: 'Failed to read audio file' }]);
  });

test('process.exit with calls pending on the main thread and in workers', async () => {
  const cases = {
    'exit right after starting calls':
      'for (let i = 0; i < 2000; i++) addon.readTagsFromBuffer(Buffer.alloc(1 << 16));' +
      'process.exit(0);',
    'exit from a settlement while others are pending': `
      const big = Buffer.alloc(1 << 20);
      for (let i = 0; i < 500; i++) addon.clearTagsToBuffer(big).catch(() => process.exit(0));`,
    'exit while workers are calling': `
      const { Worker } = require('node:worker_threads');
      let started = 0;
      for (let i = 0; i < 4; i++) {
        const w = new Worker(${JSON.stringify(CALLING_WORKER)},
          { eval: true, workerData: { calls: 400, bytes: 1 << 16 } });
        w.on('message', (report) => { if (report.started && ++started === 4) process.exit(0); });
      }`,
  };
  for (const [what, script] of Object.entries(cases)) {
    const result = await runNode(script);
    assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null },
      `${what}: ${result.stderr}`);
  }
});
