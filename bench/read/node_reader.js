'use strict';
// One measurement in its own process: reads the listed files again and again
// for the given time with one library, from paths or from Buffers loaded
// beforehand, with a number of calls in flight. Prints
// {"rate": files per second, "maxRssKb": peak memory}.
//
//   node node_reader.js <tagsmith|music-metadata|node-id3> <path|buffer> <inflight> <seconds> <file>...

const fs = require('node:fs');
const path = require('node:path');

async function loadReader(library, mode) {
  if (library === 'tagsmith') {
    const tagsmith = require(path.resolve(__dirname, '..', '..', 'index.js'));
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

async function main() {
  const [library, mode, inflightText, secondsText, ...files] = process.argv.slice(2);
  const inflight = Number(inflightText);
  const seconds = Number(secondsText);
  const read = await loadReader(library, mode);
  const inputs = mode === 'buffer' ? files.map((f) => fs.readFileSync(f)) : files;

  // Warm up once over the whole list, and check that every file reads.
  for (const input of inputs) await read(input);

  let done = 0;
  let next = 0;
  const deadline = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  const start = process.hrtime.bigint();
  async function lane() {
    while (process.hrtime.bigint() < deadline) {
      const input = inputs[next++ % inputs.length];
      await read(input);
      done++;
    }
  }
  await Promise.all(Array.from({ length: inflight }, lane));
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  const maxRssKb = process.resourceUsage().maxRSS;
  console.log(JSON.stringify({ rate: done / elapsed, maxRssKb }));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
