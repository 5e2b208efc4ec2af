#!/usr/bin/env node
'use strict';
// The in-place edit benchmark: apply_plan_in_place on a 60 MB file whose
// 64 KiB tag at the start grows or shrinks by 130 KiB (so every byte after it
// moves), and keeps its length (only the tag is written), against cp of the
// same file. Each measurement runs in its own process; the table gives the
// median time of several runs, its multiple of cp's median time, and the
// peak RSS, also above that of a process that only opens the file. Before
// each measurement the file's pages are written back (untimed), so that every
// one starts from the file in the page cache with nothing left to write.
//
//   node bench/edit/run.js [--runs 7] [--mb 60] [--build build]
//                          [--chunks 65536,262144,...]  (also: grow and shrink
//                                                        moving that many bytes at a time)
//
// Needs the engine built (npm run build); the file is written to bench/out/.

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const out = path.join(root, 'bench', 'out');

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const runs = Number(option('runs', 7));
const megabytes = Number(option('mb', 60));
const buildDir = path.resolve(root, option('build', 'build'));
const chunks = option('chunks', '')
  .split(',')
  .filter(Boolean)
  .map((text) => Number(text));

function buildDriver() {
  const core = path.join(buildDir, 'src', 'engine', 'libengine_core.a');
  if (!fs.existsSync(core)) throw new Error(`${core} is missing: build the engine first`);
  fs.mkdirSync(out, { recursive: true });
  const driver = path.join(out, 'in_place_edit');
  execFileSync('g++', [
    '-O2',
    '-std=c++20',
    `-I${path.join(root, 'src')}`,
    '-o',
    driver,
    path.join(__dirname, 'in_place_edit.cpp'),
    core,
  ]);
  return driver;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function main() {
  const driver = buildDriver();
  const file = path.join(out, `edit-${megabytes}mb.bin`);
  execFileSync(driver, ['make', file, String(megabytes)]);
  // Each measurement starts with the file in the page cache and written back.
  const measure = (...args) => {
    execFileSync(driver, ['settle', file]);
    return JSON.parse(execFileSync(driver, args.map((arg) => arg ?? file)).toString());
  };
  const operations = {
    cp: () => measure('cp', null),
    grow: () => measure('edit', 'grow', null),
    shrink: () => measure('edit', 'shrink', null),
    same: () => measure('edit', 'same', null),
    idle: () => measure('idle', null),
  };
  for (const chunk of chunks) {
    operations[`grow ${chunk}`] = () => measure('edit', 'grow', null, String(chunk));
    operations[`shrink ${chunk}`] = () => measure('edit', 'shrink', null, String(chunk));
  }
  const results = Object.fromEntries(Object.keys(operations).map((name) => [name, []]));
  measure('cp', null); // the file into the page cache, as the edits find it
  for (let run = 0; run < runs; run++) {
    // Each grow is followed by its shrink; cp moves around them.
    const order =
      run % 2 ? ['grow', 'shrink', 'cp', 'same', 'idle'] : ['cp', 'grow', 'shrink', 'same', 'idle'];
    for (const chunk of chunks) order.push(`grow ${chunk}`, `shrink ${chunk}`);
    for (const name of order) results[name].push(operations[name]());
  }
  fs.rmSync(file, { force: true });

  const cpMs = median(results.cp.map((r) => r.ms));
  const idleKiB = median(results.idle.map((r) => r.rss_kib));
  const rows = [
    ['cp of the file', 'cp'],
    ['apply_plan_in_place, tag grows by 130 KiB', 'grow'],
    ['apply_plan_in_place, tag shrinks by 130 KiB', 'shrink'],
    ['apply_plan_in_place, tag keeps its length', 'same'],
  ];
  console.log(`${megabytes} MB file, median of ${runs} runs\n`);
  console.log('| operation | time | × cp | peak RSS | above the idle process |');
  console.log('|---|---:|---:|---:|---:|');
  for (const [label, name] of rows) {
    const ms = median(results[name].map((r) => r.ms));
    const kib = median(results[name].map((r) => r.rss_kib));
    const above = name === 'cp' ? '' : `${((kib - idleKiB) / 1024).toFixed(1)} MB`;
    console.log(
      `| ${label} | ${ms.toFixed(1)} ms | ${(ms / cpMs).toFixed(2)}× | ` +
        `${(kib / 1024).toFixed(1)} MB | ${above} |`,
    );
  }
  console.log(`\nidle process (opens the file, reads 64 KiB): ${(idleKiB / 1024).toFixed(1)} MB`);
  if (chunks.length === 0) return;
  console.log('\n| chunk | grow | shrink | grow × cp | peak RSS of grow |');
  console.log('|---:|---:|---:|---:|---:|');
  for (const chunk of chunks) {
    const grow = median(results[`grow ${chunk}`].map((r) => r.ms));
    const shrink = median(results[`shrink ${chunk}`].map((r) => r.ms));
    const kib = median(results[`grow ${chunk}`].map((r) => r.rss_kib));
    console.log(
      `| ${chunk >= 1 << 20 ? `${chunk / (1 << 20)} MiB` : `${chunk / 1024} KiB`} | ` +
        `${grow.toFixed(1)} ms | ${shrink.toFixed(1)} ms | ${(grow / cpMs).toFixed(2)}× | ` +
        `${(kib / 1024).toFixed(1)} MB |`,
    );
  }
}

main();
