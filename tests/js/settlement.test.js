'use strict';
// Calls that finish close together are settled together, many per wake-up
// of the JavaScript thread: each must still settle once, with its own
// outcome, whatever order the workers finish in.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixtureBytes } = require('./support/addon.js');

const CALLS = 3000;
const source = fixtureBytes('mp3/id3v1-only.mp3');
const notAudio = Buffer.from('no audio file here');

test('thousands of calls in flight each settle with their own outcome', async () => {
  // Every call starts before any settles; every third one must reject.
  const written = await Promise.all(
    Array.from({ length: CALLS }, (_, i) =>
      i % 3 === 2
        ? addon.writeTagsToBuffer(notAudio, { title: `t${i}` }).then(
            () => 'resolved', (error) => error.message)
        : addon.writeTagsToBuffer(source, { title: `t${i}` })));
  const reads = await Promise.all(
    written.map((bytes, i) =>
      i % 3 === 2
        ? addon.readTagsFromBuffer(notAudio).then(() => 'resolved', (error) => error.message)
        : addon.readTagsFromBuffer(bytes)));
  for (let i = 0; i < CALLS; i++) {
    if (i % 3 === 2) {
      assert.match(written[i], /Failed to read audio file/, `write ${i}`);
      assert.match(reads[i], /Failed to read audio file/, `read ${i}`);
    } else {
      assert.equal(reads[i].title, `t${i}`, `read ${i}`);
    }
  }
});

test('a settlement that starts more calls, while others are still queued', async () => {
  // Each settled call starts another until `total` have run: the calls a
  // drain starts must join a later wake-up, never be lost or settled twice.
  const total = 2000;
  let started = 0;
  let settled = 0;
  await new Promise((resolve, reject) => {
    const start = () => {
      const index = started++;
      addon.readTagsFromBuffer(index % 2 ? notAudio : source).then(
        (record) => (index % 2 ? reject(new Error(`call ${index} resolved`)) : next(record)),
        (error) => (index % 2 ? next(error) : reject(error)));
    };
    const next = () => {
      settled += 1;
      if (settled === total) resolve();
      else if (started < total) start();
    };
    for (let i = 0; i < 64; i++) start();
  });
  assert.equal(settled, total);
  assert.equal(started, total);
});

test('a chain of calls, each started by the one before, lets the event loop run between them',
     async () => {
  // Short calls one at a time may be settled without going back to the
  // loop; the loop must still turn often enough for an immediate and a
  // timer scheduled at the start to run long before the chain ends.
  const total = 3000;
  let settled = 0;
  let immediateAt = null;
  let timerAt = null;
  setImmediate(() => { immediateAt = settled; });
  setTimeout(() => { timerAt = settled; }, 0);
  await new Promise((resolve, reject) => {
    const start = () => {
      addon.readTagsFromBuffer(notAudio).then(
        () => reject(new Error('a buffer without audio was read')),
        (error) => {
          if (!/Failed to read audio file/.test(error.message)) return reject(error);
          settled += 1;
          if (settled === total) resolve();
          else start();
        });
    };
    start();
  });
  assert.ok(immediateAt !== null && immediateAt < 200, `immediate ran after ${immediateAt} calls`);
  assert.ok(timerAt !== null && timerAt < total, `timer ran after ${timerAt} calls`);
});
