#!/usr/bin/env node
// What reads cost the processors, all threads of the process counted:
// readTagsFromBuffer on a small tagged MP3 with 1 call in flight and with one
// call per processor in flight gives calls/s and CPU per call (user + system
// of the whole process, and the JavaScript thread's share of it); after the
// last call of each phase settles, the CPU the process uses from 10 to 50 ms
// later, when it should be using none.
//
// Every run is a child process of its own; with several add-ons the runs
// alternate between them, so that each comparison is made in the same
// stretch of a shared machine's load. Prints the median of the runs.
//
//   node bench/idle_cpu.js [--runs 3] [--fixture file.mp3] [path/to/tagsmith.node ...]
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const DEFAULT_FIXTURE = path.join(__dirname, '..', 'tests', 'fixtures', 'mp3', 'ffmpeg-artist-and-track.mp3');
const PROCESSORS = os.availableParallelism?.() ?? os.cpus().length;
const PHASES = [
  { inFlight: 1, calls: 20_000 },
  { inFlight: PROCESSORS, calls: 100_000 },
];
const IDLE_FROM_MS = 10;
const IDLE_TO_MS = 50;

function processCpuMicros() {
  const { user, system } = process.cpuUsage();
  return user + system;
}

// A thread's time on a processor, from its scheduler statistics.
function threadCpuMicros(tid) {
  try {
    return Number(fs.readFileSync(`/proc/self/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1000;
  } catch {
    return 0;  // the thread has ended
  }
}

const jsThreadCpuMicros = () => threadCpuMicros(process.pid);

// Every other thread of the process (the pool's workers, libuv's, V8's): the
// ones that should be asleep while the JavaScript thread waits for a timer.
function otherThreadsCpu() {
  const byThread = new Map();
  for (const tid of fs.readdirSync('/proc/self/task')) {
    if (Number(tid) !== process.pid) byThread.set(tid, threadCpuMicros(tid));
  }
  return byThread;
}

function cpuSince(before) {
  let total = 0;
  for (const [tid, micros] of otherThreadsCpu()) total += micros - (before.get(tid) ?? 0);
  return total;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Keeps `inFlight` calls outstanding until `total` have settled.
function drive(addon, buffer, inFlight, total) {
  return new Promise((resolve, reject) => {
    let started = 0;
    let settled = 0;
    const onSettled = () => {
      settled += 1;
      if (settled === total) resolve();
      else if (started < total) start();
    };
    const start = () => {
      started += 1;
      addon.readTagsFromBuffer(buffer).then(onSettled, reject);
    };
    for (let i = 0; i < Math.min(inFlight, total); i++) start();
  });
}

async function measurePhase(addon, buffer, { inFlight, calls }) {
  const cpuBefore = processCpuMicros();
  const jsBefore = jsThreadCpuMicros();
  const begin = process.hrtime.bigint();
  await drive(addon, buffer, inFlight, calls);
  const seconds = Number(process.hrtime.bigint() - begin) / 1e9;
  const cpuAfter = processCpuMicros();
  const jsAfter = jsThreadCpuMicros();
  const settledAt = process.hrtime.bigint();
  await sleep(IDLE_FROM_MS);
  const idleBegin = process.hrtime.bigint();
  // The scan of /proc stays outside the process's figure, which then holds
  // the JavaScript thread's timer and whatever the other threads did.
  const idleOthersBefore = otherThreadsCpu();
  const idleCpuBefore = processCpuMicros();
  await sleep(IDLE_TO_MS - IDLE_FROM_MS);
  const idleCpu = processCpuMicros() - idleCpuBefore;
  const idleOthers = cpuSince(idleOthersBefore);
  const idleWindowMs = Number(process.hrtime.bigint() - idleBegin) / 1e6;
  return {
    inFlight,
    callsPerSecond: calls / seconds,
    cpuPerCall: (cpuAfter - cpuBefore) / calls,
    jsPerCall: (jsAfter - jsBefore) / calls,
    idleCpu,
    idleOthers,
    idleWindowMs,
    idleStartMs: Number(idleBegin - settledAt) / 1e6,
  };
}

async function child(addonPath, fixture) {
  const addon = require(path.resolve(addonPath));
  const buffer = fs.readFileSync(fixture);
  const record = await addon.readTagsFromBuffer(buffer);
  if (!record || typeof record !== 'object') throw new Error('the fixture did not read');
  await drive(addon, buffer, 1, 5_000);  // warm-up: pool threads, code paths, JIT
  await drive(addon, buffer, PROCESSORS, 20_000);
  await sleep(100);
  const results = [];
  for (const phase of PHASES) results.push(await measurePhase(addon, buffer, phase));
  process.stdout.write(JSON.stringify(results));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function parent(args) {
  let runs = 3;
  let fixture = DEFAULT_FIXTURE;
  const addons = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--runs') runs = Number(args[++i]);
    else if (args[i] === '--fixture') fixture = path.resolve(args[++i]);
    else addons.push(args[i]);
  }
  if (addons.length === 0) addons.push(path.join(__dirname, '..', 'index.js'));
  const loadBefore = os.loadavg();
  const byAddon = addons.map(() => []);
  for (let run = 0; run < runs; run++) {
    addons.forEach((addon, index) => {
      const out = execFileSync(process.execPath, [__filename, '--child', addon, fixture], { encoding: 'utf8' });
      byAddon[index].push(JSON.parse(out));
    });
  }
  const loadAfter = os.loadavg();
  const load = (l) => l.map((v) => v.toFixed(1)).join(' ');
  console.log(`readTagsFromBuffer on ${path.basename(fixture)} (${fs.statSync(fixture).size} bytes), ` +
              `median of ${runs} runs; ${PROCESSORS} processors available, Node.js ${process.version}; ` +
              `load average ${load(loadBefore)} before, ${load(loadAfter)} after\n`);
  console.log('| add-on | in flight | calls/s | CPU per call | of it JS thread | ' +
              'idle CPU 10-50 ms after | of it off the JS thread |');
  console.log('|---|---:|---:|---:|---:|---:|---:|');
  const fmt = (value, digits = 0) => value.toLocaleString('en-US', {
    minimumFractionDigits: digits, maximumFractionDigits: digits });
  addons.forEach((addon, index) => {
    PHASES.forEach((phase, p) => {
      const of = (key) => median(byAddon[index].map((result) => result[p][key]));
      console.log(`| ${path.basename(path.dirname(path.resolve(addon)))}/${path.basename(addon)} ` +
                  `| ${phase.inFlight} | ${fmt(of('callsPerSecond'))} | ${fmt(of('cpuPerCall'), 1)} µs ` +
                  `| ${fmt(of('jsPerCall'), 1)} µs | ${fmt(of('idleCpu'))} µs in ${fmt(of('idleWindowMs'))} ms ` +
                  `| ${fmt(of('idleOthers'), 1)} µs |`);
    });
  });
}

if (process.argv[2] === '--child') {
  child(process.argv[3], process.argv[4]).catch((error) => {
    console.error(error);
    process.exit(1);
  });
} else {
  parent(process.argv.slice(2));
}
