'use strict';
// A pending call keeps the event loop alive; once every call has settled
// (or a call threw before it started) nothing of the module keeps the
// process running. Each case is a child process that must end by itself.

const test = require('node:test');
const assert = require('node:assert/strict');
const { prelude, runNode, jsonLines } = require('./support/child.js');

const CASES = {
  // Nothing but the call's own path back to this thread is pending here, so
  // the settlement is printed only if that path kept the process alive.
  'one pending call': [
    `addon.readTagsFromBuffer(Buffer.alloc(1 << 20))
       .catch((e) => console.log(JSON.stringify(e.message)));`,
    ['Failed to read audio file'],
  ],
  'a thousand calls of every kind': [
    `const audio = Buffer.alloc(4096);
     const calls = [];
     for (let i = 0; i < 250; i++) {
       calls.push(addon.readTagsFromBuffer(audio), addon.clearTagsToBuffer(audio),
                  addon.readCoverImageFromBuffer(audio), addon.readTags('/nonexistent/' + i));
     }
     Promise.allSettled(calls).then((all) => console.log(JSON.stringify(all.length)));`,
    [1000],
  ],
  'a call started from a settlement': [
    `addon.readTagsFromBuffer(Buffer.alloc(8)).catch(() =>
       addon.writeCoverImageToBuffer(Buffer.alloc(8), Buffer.alloc(8))
         .catch((e) => console.log(JSON.stringify(e.message))));`,
    ['Failed to write cover image to buffer: Failed to read audio file'],
  ],
  'a call in a worker thread': [
    `const { Worker } = require('node:worker_threads');
     const code = ${JSON.stringify(prelude)} +
       "addon.clearTagsToBuffer(Buffer.alloc(8)).catch((e) => " +
       "require('node:worker_threads').parentPort.postMessage(e.message));";
     new Worker(code, { eval: true }).on('message', (m) => console.log(JSON.stringify(m)));`,
    ['Failed to read audio file'],
  ],
  'only loading the module': ['console.log(JSON.stringify(Object.keys(addon).length));', [11]],
  'calls that threw synchronously': [
    `let thrown = 0;
     for (const call of [() => addon.readTags(1), () => addon.readTagsFromBuffer('x'),
                         () => addon.writeTagsToBuffer(Buffer.alloc(1), { title: 5 })]) {
       try { call(); } catch { thrown++; }
     }
     console.log(JSON.stringify(thrown));`,
    [3],
  ],
};

test('the process stays alive while calls are pending and exits by itself afterwards',
  async () => {
    for (const [what, [script, expected]] of Object.entries(CASES)) {
      const result = await runNode(script);
      assert.deepEqual(
        { code: result.code, signal: result.signal, printed: jsonLines(result.stdout) },
        { code: 0, signal: null, printed: expected },
        `${what}: ${result.stderr}`,
      );
    }
  });
