'use strict';
// A writer process killed (SIGKILL) at random moments of a growing write: a
// new title and a ~5 MB front cover on a file of a few MB of noise, so that
// the tag grows and, in most types, the audio after it moves. Every kill
// must leave the old file or the new one byte for byte; a type whose write
// keeps every old byte where it was (a tag appended after the audio) may
// also leave the old bytes with part of the new tag, but never damaged
// audio. The next write of the file must leave no temporary file behind.
// tools/kill_test.js runs the same at length (≥ 100 MB, 50 kills per type).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { KILL_TYPES, makeCover, killType } = require('./support/kill_harness.js');
const { usable } = require('./support/tools.js');

const KILLS = 4;
const MEGABYTES = 4;

let dir;
let coverFile;
let cover;

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-kill-test-'));
});

after(() => {
  fs.rmSync(dir, { recursive: true, force: true });
});

function describe(result) {
  const { delayMs, outcome, audioIntact, entriesAfterKill, nextWrite, leftAfterNextWrite } = result;
  return JSON.stringify({ delayMs: Math.round(delayMs), outcome, audioIntact, entriesAfterKill, nextWrite,
    leftAfterNextWrite });
}

for (const type of KILL_TYPES) {
  test(`${type.name}: a writer killed mid-write leaves the old or the new file`, async (t) => {
    if (!usable(t, 'ffmpeg')) return;
    if (!coverFile) {
      coverFile = makeCover(path.join(dir, 'cover.jpg'));
      cover = fs.readFileSync(coverFile);
    }
    const { prepared, results } = await killType(type, { megabytes: MEGABYTES, kills: KILLS, dir, coverFile,
      cover });
    for (const result of results) {
      const what = `${type.name}, ${prepared.size} bytes, write ${prepared.durationMs.toFixed(0)} ms: ` +
        describe(result);
      assert.ok(result.audioIntact, `damaged audio: ${what}`);
      assert.ok(result.outcome === 'old' || result.outcome === 'new', `neither old nor new: ${what}`);
      assert.equal(result.nextWrite, 'ok', `the next write failed: ${what}`);
      assert.deepEqual(result.leftAfterNextWrite, [], `left after the next write: ${what}`);
    }
  });
}
