#!/usr/bin/env node
// Builds the libFuzzer targets with clang and runs each one briefly over a
// seed corpus made of the committed fixtures (a copy, so that the fixtures
// stay untouched) and of the target's committed reproducers,
// fuzz/regression/<target>/ (every input that once made the target fail, so
// that the short pass replays it first). A crash, a sanitizer report or a
// timeout fails the run.
//
// Each target's output goes straight to fuzz/artifacts/<target>/fuzz.log
// (however much it prints), and the inputs that make it crash, leak or time
// out are saved beside the log, where the failure message names them; the
// folder is kept between runs and ignored by git.
//
//   node tools/fuzz.js [seconds per target]
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { build } = require('./build.js');

const root = path.resolve(__dirname, '..');

function fixtureFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return fixtureFiles(full);
    return entry.isFile() && fs.statSync(full).size <= 1 << 20 ? [full] : [];
  });
}

const artifactsRoot = path.join(root, 'fuzz', 'artifacts');

// The last `length` bytes of a file, as text.
function readTail(file, length) {
  const fd = fs.openSync(file, 'r');
  try {
    const size = fs.fstatSync(fd).size;
    const buffer = Buffer.alloc(Math.min(size, length));
    fs.readSync(fd, buffer, 0, buffer.length, size - buffer.length);
    return buffer.toString();
  } finally {
    fs.closeSync(fd);
  }
}

// The inputs libFuzzer saved in `dir` (crash-, leak-, timeout-, oom-,
// slow-unit-...) since `since` (a time in ms).
function savedInputs(dir, since) {
  return fs
    .readdirSync(dir)
    .filter((name) => name !== 'fuzz.log')
    .filter((name) => fs.statSync(path.join(dir, name)).mtimeMs >= since - 1000)
    .sort();
}

function runAll(seconds = Number(process.env.TAGSMITH_FUZZ_SECONDS ?? 15)) {
  build({
    dir: 'build-fuzz',
    type: 'RelWithDebInfo',
    defines: [
      '-DCMAKE_C_COMPILER=clang',
      '-DCMAKE_CXX_COMPILER=clang++',
      '-DTAGSMITH_FUZZ=ON',
      '-DTAGSMITH_ADDON=OFF',
      '-DTAGSMITH_TESTS=OFF',
    ],
  });
  const targets = fs
    .readdirSync(path.join(root, 'fuzz'))
    .filter((name) => name.endsWith('.cpp'))
    .map((name) => name.slice(0, -4))
    .sort();
  const seeds = fixtureFiles(path.join(root, 'tests', 'fixtures'));
  for (const target of targets) {
    const corpus = fs.mkdtempSync(path.join(os.tmpdir(), `tagsmith-${target}-`));
    seeds.forEach((file, i) => fs.copyFileSync(file, path.join(corpus, `seed-${i}`)));
    const reproducers = fixtureFiles(path.join(root, 'fuzz', 'regression', target));
    reproducers.forEach((file) => fs.copyFileSync(file, path.join(corpus, `regression-${path.basename(file)}`)));
    const artifacts = path.join(artifactsRoot, target);
    fs.mkdirSync(artifacts, { recursive: true });
    const logPath = path.join(artifacts, 'fuzz.log');
    const args = [
      `-max_total_time=${seconds}`,
      '-timeout=10',
      '-rss_limit_mb=2048',
      '-malloc_limit_mb=512',
      '-print_final_stats=1',
      `-artifact_prefix=${artifacts}${path.sep}`,
      corpus,
    ];
    console.log(
      `\n> fuzz ${target} for ${seconds} s over ${seeds.length} seeds and ${reproducers.length} reproducers`,
    );
    const started = Date.now();
    const log = fs.openSync(logPath, 'w');
    let result;
    try {
      result = spawnSync(path.join(root, 'build-fuzz', 'fuzz', target), args, {
        cwd: artifacts,
        stdio: ['ignore', log, log],
        env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=1', UBSAN_OPTIONS: 'halt_on_error=1' },
      });
    } finally {
      fs.closeSync(log);
      fs.rmSync(corpus, { recursive: true, force: true });
    }
    const tail = readTail(logPath, 20000);
    if (result.error || result.status !== 0) {
      console.error(tail);
      const how = result.error
        ? result.error.message
        : result.signal
          ? `signal ${result.signal}`
          : `exit status ${result.status}`;
      const saved = savedInputs(artifacts, started);
      const where = path.relative(root, artifacts);
      console.error(
        `fuzz target ${target} failed (${how}); its log is ${path.join(where, 'fuzz.log')}, ` +
          (saved.length
            ? `the inputs it failed on: ${saved.map((name) => path.join(where, name)).join(', ')}`
            : 'no failing input was saved'),
      );
      process.exit(1);
    }
    const done = tail.match(/Done (\d+) runs/);
    console.log(`  ${target}: ${done ? done[1] : '?'} runs, no failure`);
  }
}

if (require.main === module) runAll(Number(process.argv[2] ?? 15));

module.exports = { runAll };
