'use strict';
// One measurement in its own process: reads the listed files again and again
// for the given time (or the given number of reads) with one library, from
// paths or from Buffers loaded beforehand, with a number of calls in flight.
// Prints {"rate": files per second, "maxRssKb": peak memory,
// "jsCpuUs": CPU time of the JavaScript thread per file, "cpuUs": user and
// system time of the whole process (every thread) per file, "baseRssKb": the
// resident size of the loaded idle process: library loaded, its first read
// done (for tagsmith that starts the worker pool), nothing in flight;
// "startRssKb": the resident size before the library was loaded}.
//
//   node node_reader.js <tagsmith|music-metadata|node-id3> <path|buffer> <inflight> <seconds>
//                       [--reads N] <file>...

const fs = require('node:fs');
const path = require('node:path');

async function loadReader(library, mode) {
  if (library === 'tagsmith') {
    // run.js --addon names another build (to measure one against another).
    const tagsmith = require(process.env.TAGSMITH_BENCH_ADDON ||
                             path.resolve(__dirname, '..', '..', 'index.js'));
    return mode === 'path' ? (f) => tagsmith.readTags(f) : (b) => tagsmith.readTagsFromBuffer(b);
  }
  if (library === 'music-metadata') {
    const mm = await import('music-metadata');
    return mode === 'path' ? (f) => mm.parseFile(f) : (b) => mm.parseBuffer(b);
  }
  if (library === 'node-id3') {
    const id3 = require('node-id3');
    return (input) => id3.read(input);
  }
  throw new Error(`unknown library ${library}`);
}

// The CPU time this (the JavaScript) thread has used, in nanoseconds, where
// the system tells it per thread (Linux and Android); null elsewhere.
function threadCpuNs() {
  try {
    const schedstat = fs.readFileSync(`/proc/self/task/${process.pid}/schedstat`, 'utf8');
    return Number(schedstat.split(' ')[0]);
  } catch {
    return null;
  }
}

async function main() {
  const [library, mode, inflightText, secondsText, ...rest] = process.argv.slice(2);
  const readsAt = rest.indexOf('--reads');
  const limit = readsAt >= 0 ? Number(rest[readsAt + 1]) : Infinity;
  const files = readsAt >= 0 ? rest.filter((_, i) => i !== readsAt && i !== readsAt + 1) : rest;
  const inflight = Number(inflightText);
  const seconds = Number(secondsText);
  const startRssKb = Math.round(process.memoryUsage().rss / 1024);
  const read = await loadReader(library, mode);
  const inputs = mode === 'buffer' ? files.map((f) => fs.readFileSync(f)) : files;
  await read(inputs[0]);
  const baseRssKb = Math.round(process.memoryUsage().rss / 1024);

  // Warm up once over the whole list, and check that every file reads.
  for (const input of inputs) await read(input);

  let done = 0;
  let next = 0;
  const deadline = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  const cpuBefore = threadCpuNs();
  const processBefore = process.cpuUsage();
  const start = process.hrtime.bigint();
  async function lane() {
    while (next < limit && (limit !== Infinity || process.hrtime.bigint() < deadline)) {
      const input = inputs[next++ % inputs.length];
      await read(input);
      done++;
    }
  }
  await Promise.all(Array.from({ length: inflight }, lane));
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  const cpuAfter = threadCpuNs();
  const processCpu = process.cpuUsage(processBefore);
  const jsCpuUs = cpuBefore === null ? null : (cpuAfter - cpuBefore) / 1e3 / done;
  const maxRssKb = process.resourceUsage().maxRSS;
  const cpuUs = (processCpu.user + processCpu.system) / done;
  console.log(JSON.stringify({ rate: done / elapsed, maxRssKb, jsCpuUs, cpuUs, baseRssKb,
                               startRssKb }));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
