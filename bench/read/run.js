#!/usr/bin/env node
'use strict';
// The reading benchmark: tagsmith against TagLib, mutagen, music-metadata and
// node-id3, next to a floor that only opens each file, reads 64 KiB and
// closes it. Each measurement runs in its own process; the table gives the
// median rate of several runs, its time as a multiple of the floor's time
// measured in the same run, and for the JavaScript readers the CPU time
// their JavaScript thread spent per file. A second table per format gives
// tagsmith's rates as multiples of TagLib's and node-id3's measured in the
// same run, and the peak memory of 10,000 reads above the process's memory
// once the library is loaded and has read one file (the loaded idle process).
//
// "TagLib, N processes" runs one TagLib driver per processor at once on the
// same files and adds their rates: what the machine can do without sharing a
// process. "CPU per file" is the user and system time of the whole process,
// every thread counted, per file read.
//
//   node bench/read/run.js [--runs 5] [--seconds 1]
//                          [--formats mp3,flac,m4a,ogg,opus,wav,mp3-plain,...]
//                          [--readers tagsmith,TagLib]   (only readers whose name holds one)
//                          [--env NAME=VALUE]   (set for every measured process)
//                          [--addon path/to/tagsmith.node]   (another build of the add-on)
//
// Needs: bench/read/make_corpus.sh run once, `npm install` in bench/read,
// libtag1-dev, python3-mutagen, and the add-on built (npm run build).

const { execFileSync, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const here = __dirname;
const out = path.join(here, '..', 'out');
const corpus = path.join(here, '..', 'corpus');

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const runs = Number(option('runs', 5));
const seconds = Number(option('seconds', 1));
const mainFormats = ['mp3', 'flac', 'm4a', 'ogg', 'opus', 'wav'];
const formats = option('formats', [...mainFormats, ...mainFormats.map((f) => `${f}-plain`)].join(','))
  .split(',');
const readers = option('readers', null)?.split(',');
const processors = os.availableParallelism?.() ?? os.cpus().length;
const addon = option('addon', null);
const extraEnv = Object.fromEntries(
  process.argv
    .map((arg, i) => (arg === '--env' ? process.argv[i + 1] : null))
    .filter(Boolean)
    .map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]),
);

function buildDrivers() {
  fs.mkdirSync(out, { recursive: true });
  execFileSync('cc', ['-O2', '-o', path.join(out, 'floor'), path.join(here, 'floor.c')]);
  const taglib = execFileSync('pkg-config', ['--cflags', '--libs', 'taglib']).toString().trim();
  execFileSync('sh', [
    '-c',
    `g++ -O2 -std=c++17 -o "${path.join(out, 'taglib_read')}" "${path.join(here, 'taglib_read.cpp')}" ${taglib}`,
  ]);
}

function contenders(format) {
  const list = [
    { name: 'floor (open, read 64 KiB, close)', cmd: [path.join(out, 'floor')] },
    { name: 'tagsmith readTags, 1 in flight', node: ['tagsmith', 'path', 1] },
    { name: `tagsmith readTags, ${processors} in flight`, node: ['tagsmith', 'path', processors] },
    { name: 'tagsmith readTags, 64 in flight', node: ['tagsmith', 'path', 64] },
    { name: 'tagsmith readTagsFromBuffer, 1 in flight', node: ['tagsmith', 'buffer', 1] },
    { name: 'TagLib 1.13 (C++, no audio properties)', cmd: [path.join(out, 'taglib_read')] },
    { name: `TagLib, ${processors} processes`, cmd: [path.join(out, 'taglib_read')],
      processes: processors },
    { name: 'mutagen', cmd: ['/usr/bin/python3', path.join(here, 'mutagen_read.py')] },
    { name: 'music-metadata parseFile', node: ['music-metadata', 'path', 1] },
    { name: 'music-metadata parseBuffer', node: ['music-metadata', 'buffer', 1] },
  ];
  if (format.startsWith('mp3')) {
    list.push({ name: 'node-id3 read(path)', node: ['node-id3', 'path', 1] });
    list.push({ name: 'node-id3 read(buffer)', node: ['node-id3', 'buffer', 1] });
  }
  // The floor and the readers the goals compare with always run.
  const kept = ['floor', 'tagsmith', 'TagLib', 'node-id3'];
  return readers
    ? list.filter((c) => kept.some((k) => c.name.startsWith(k)) &&
                         (c.name.startsWith('floor') || readers.some((r) => c.name.includes(r))))
    : list;
}

function run(command, args, env) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { cwd: here, maxBuffer: 1 << 20, env }, (error, stdout) => {
      if (error) reject(error);
      else resolve(JSON.parse(stdout.toString().trim().split('\n').pop()));
    });
  });
}

// Several copies of one driver at once: the rate is the sum of theirs, the
// CPU per file and the memory those of one.
async function measureProcesses(contender, files) {
  const args = [...contender.cmd.slice(1), String(seconds), ...files];
  const results = await Promise.all(Array.from({ length: contender.processes },
                                               () => run(contender.cmd[0], args, process.env)));
  return {
    rate: results.reduce((sum, r) => sum + r.rate, 0),
    maxRssKb: median(results.map((r) => r.maxRssKb)),
    cpuUs: median(results.map((r) => r.cpuUs)),
  };
}

function measure(contender, files, extra = []) {
  const args = contender.cmd
    ? [...contender.cmd.slice(1), String(seconds), ...files]
    : [path.join(here, 'node_reader.js'), ...contender.node.map(String), String(seconds), ...extra,
       ...files];
  const command = contender.cmd ? contender.cmd[0] : process.execPath;
  const text = execFileSync(command, args, {
    cwd: here,
    maxBuffer: 1 << 20,
    env: {
      ...process.env,
      ...extraEnv,
      ...(addon ? { TAGSMITH_BENCH_ADDON: path.resolve(addon) } : {}),
    },
  }).toString();
  return JSON.parse(text.trim().split('\n').pop());
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The rate ratios the goals are stated in, each the median over the runs of
// the ratio measured within one run.
function goalRows(format, list) {
  const index = (name) => list.findIndex((c) => c.name.startsWith(name));
  const rows = [
    ['readTags, 1 in flight / TagLib', 'tagsmith readTags, 1 in flight', 'TagLib 1.13'],
    [`readTags, ${processors} in flight / ${processors} TagLib processes`,
     `tagsmith readTags, ${processors} in flight`, `TagLib, ${processors} processes`],
    ['readTags, 64 in flight / TagLib', 'tagsmith readTags, 64 in flight', 'TagLib 1.13'],
    ['CPU per file: readTags, 1 in flight / TagLib', 'tagsmith readTags, 1 in flight',
     'TagLib 1.13', 'cpu'],
    [`CPU per file: readTags, ${processors} in flight / TagLib`,
     `tagsmith readTags, ${processors} in flight`, 'TagLib 1.13', 'cpu'],
  ];
  if (format.startsWith('mp3')) {
    rows.push(['readTags, 1 in flight / node-id3 read(path)', 'tagsmith readTags, 1 in flight',
               'node-id3 read(path)']);
    rows.push(['readTagsFromBuffer, 1 in flight / node-id3 read(buffer)',
               'tagsmith readTagsFromBuffer, 1 in flight', 'node-id3 read(buffer)']);
  }
  return rows.map(([label, ours, theirs, what]) => [label, index(ours), index(theirs), what])
    .filter(([, ours, theirs]) => ours >= 0 && theirs >= 0);
}

async function main() {
  buildDrivers();
  const envText = Object.entries(extraEnv).map(([k, v]) => `${k}=${v}`).join(' ');
  console.log(`${processors} processors available; ${runs} runs of ${seconds} s each` +
              `${envText ? `; environment: ${envText}` : ''}.\n`);
  for (const format of formats) {
    const dir = path.join(corpus, format);
    const files = fs.readdirSync(dir).sort().map((f) => path.join(dir, f));
    const list = contenders(format);
    const goals = goalRows(format, list);
    const rates = list.map(() => []);
    const memory = list.map(() => []);
    const ratios = list.map(() => []);
    const cpu = list.map(() => []);
    const processCpu = list.map(() => []);
    const goalRatios = goals.map(() => []);
    const loop = { name: 'tagsmith readTags, 1 in flight', node: ['tagsmith', 'path', 1] };
    const loopRss = [];
    for (let run = 0; run < runs; run++) {
      const results = [];
      for (const c of list) results.push(c.processes ? await measureProcesses(c, files)
                                                     : measure(c, files));
      results.forEach((r, i) => {
        rates[i].push(r.rate);
        memory[i].push(r.maxRssKb);
        ratios[i].push(results[0].rate / r.rate);
        if (r.jsCpuUs !== undefined && r.jsCpuUs !== null) cpu[i].push(r.jsCpuUs);
        if (r.cpuUs !== undefined) processCpu[i].push(r.cpuUs);
      });
      goals.forEach(([, ours, theirs, what], g) => goalRatios[g].push(
        what === 'cpu' ? results[ours].cpuUs / results[theirs].cpuUs
                       : results[ours].rate / results[theirs].rate));
      const reads = measure(loop, files, ['--reads', '10000']);
      loopRss.push(reads.maxRssKb - reads.baseRssKb);
    }
    console.log(`### ${format} (${files.length} files)\n`);
    console.log('| reader | files/s | time vs floor | CPU per file | JS thread CPU per file | ' +
                'peak RSS |');
    console.log('|---|---:|---:|---:|---:|---:|');
    list.forEach((c, i) => {
      const rss = (median(memory[i]) / 1024).toFixed(0);
      const js = cpu[i].length ? `${median(cpu[i]).toFixed(1)} µs` : '';
      const all = processCpu[i].length ? `${median(processCpu[i]).toFixed(1)} µs` : '';
      console.log(`| ${c.name} | ${Math.round(median(rates[i]))} | ` +
                  `${median(ratios[i]).toFixed(2)}× | ${all} | ${js} | ${rss} MB |`);
    });
    console.log('');
    console.log('| tagsmith against the others | rate ratio |');
    console.log('|---|---:|');
    goals.forEach(([label], g) => console.log(`| ${label} | ${median(goalRatios[g]).toFixed(2)}× |`));
    console.log(`| 10,000 reads, 1 in flight: peak RSS above the loaded idle process | ` +
                `${(median(loopRss) / 1024).toFixed(0)} MB |`);
    console.log('');
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
