#!/usr/bin/env node
// Builds the libFuzzer targets with clang and runs each one briefly over a
// seed corpus made of the committed fixtures (a copy, so that the fixtures
// stay untouched). A crash, a sanitizer report or a timeout fails the run.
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
    const args = [
      `-max_total_time=${seconds}`,
      '-timeout=10',
      '-rss_limit_mb=2048',
      '-malloc_limit_mb=512',
      '-print_final_stats=1',
      corpus,
    ];
    console.log(`\n> fuzz ${target} for ${seconds} s over ${seeds.length} seeds`);
    const result = spawnSync(path.join(root, 'build-fuzz', 'fuzz', target), args, {
      cwd: os.tmpdir(),
      stdio: ['ignore', 'inherit', 'pipe'],
      env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=1', UBSAN_OPTIONS: 'halt_on_error=1' },
    });
    const log = result.stderr.toString();
    fs.rmSync(corpus, { recursive: true, force: true });
    if (result.status !== 0) {
      console.error(log.slice(-20000));
      console.error(`fuzz target ${target} failed`);
      process.exit(1);
    }
    const done = log.match(/Done (\d+) runs/);
    console.log(`  ${target}: ${done ? done[1] : '?'} runs, no failure`);
  }
}

if (require.main === module) runAll(Number(process.argv[2] ?? 15));

module.exports = { runAll };
