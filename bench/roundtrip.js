#!/usr/bin/env node
// Round trips per second of readTagsFromBuffer on a small buffer that holds
// no audio: the cost of one call through the module (arguments, promise,
// worker pool, settlement) with as little work inside as possible. Runs
// with 1, 64 and 4096 calls in flight and prints a table of the median of
// several runs.
//
//   node bench/roundtrip.js [path/to/tagsmith.node]
'use strict';

const os = require('node:os');
const path = require('node:path');

const addon = require(path.resolve(process.argv[2] ?? path.join(__dirname, '..', 'index.js')));

const IN_FLIGHT = [1, 64, 4096];
const CALLS_PER_RUN = 100_000;
const RUNS = 5;
const buffer = Buffer.from('a small buffer that is no audio file');

// Keeps `inFlight` calls outstanding until `total` have settled; gives the
// round trips per second.
function measure(inFlight, total) {
  return new Promise((resolve) => {
    let started = 0;
    let settled = 0;
    const begin = process.hrtime.bigint();
    const onSettled = () => {
      settled += 1;
      if (settled === total) {
        const seconds = Number(process.hrtime.bigint() - begin) / 1e9;
        resolve(total / seconds);
      } else if (started < total) {
        start();
      }
    };
    const start = () => {
      started += 1;
      addon.readTagsFromBuffer(buffer).then(onSettled, onSettled);
    };
    for (let i = 0; i < Math.min(inFlight, total); i++) start();
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  await measure(64, 20_000);  // warm-up: pool threads, code paths, JIT
  const rows = [];
  for (const inFlight of IN_FLIGHT) {
    const rates = [];
    for (let run = 0; run < RUNS; run++) rates.push(await measure(inFlight, CALLS_PER_RUN));
    rows.push([inFlight, median(rates), Math.min(...rates), Math.max(...rates)]);
  }
  const processors = os.availableParallelism?.() ?? os.cpus().length;
  console.log(`readTagsFromBuffer round trips, ${CALLS_PER_RUN} calls per run, median of ${RUNS} ` +
              `runs; ${processors} processors available, Node.js ${process.version}\n`);
  console.log('| calls in flight | round trips/s (median) | slowest run | fastest run |');
  console.log('|---:|---:|---:|---:|');
  const fmt = (rate) => Math.round(rate).toLocaleString('en-US');
  for (const [inFlight, med, min, max] of rows) {
    console.log(`| ${inFlight} | ${fmt(med)} | ${fmt(min)} | ${fmt(max)} |`);
  }
})();
