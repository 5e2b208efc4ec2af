#!/usr/bin/env node
'use strict';
// The memory of a write with a huge picture: the peak resident memory of one
// call, above the process's memory just before it, with the picture's Buffer
// (and, for the Buffer forms, the audio's) already allocated and filled. The
// bound is twice the pictures' size plus 64 MB; for the Buffer forms the
// result, which holds the pictures once, counts within it.
//
// Each case runs in a process of its own: it loads the add-on, warms it up
// with a small write (the worker pool's threads exist from then on), fills
// the picture Buffers, collects garbage, resets its high-water mark (writing
// "5" to /proc/self/clear_refs), reads VmRSS, makes the one call and reads
// VmHWM when the promise settles. A call that fails must fail within the
// bound as well.
//
//   node bench/write/cover_memory.js [--size 200] [--formats mp3,wav,...]
//                                    [--calls writeTags,writeTagsToBuffer,...]
//                                    [--addon path/to/tagsmith.node] [--check]
//
// --size is the picture size in MB (allImages gets two pictures of half of
// it); --check makes the exit status 1 when a case passes the bound. Needs
// ffmpeg and the add-on built (npm run build).

const { execFileSync, spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const fixtures = path.join(root, 'tests', 'fixtures');
const MB = 1024 * 1024;
const slackBytes = 64 * MB;

// How each type's small audio file is made: by ffmpeg from a sine, or a
// committed fixture where ffmpeg has no encoder.
const sources = {
  mp3: { codec: ['-c:a', 'libmp3lame'] },
  aac: { codec: ['-c:a', 'aac', '-f', 'adts'] },
  wav: { codec: ['-c:a', 'pcm_s16le'] },
  aiff: { codec: ['-c:a', 'pcm_s16be'] },
  m4a: { codec: ['-c:a', 'aac'] },
  'm4a-faststart': { codec: ['-c:a', 'aac', '-movflags', '+faststart'], ext: 'm4a' },
  flac: { codec: ['-c:a', 'flac'] },
  ogg: { codec: ['-c:a', 'libvorbis'] },
  opus: { codec: ['-c:a', 'libopus'] },
  spx: { codec: ['-c:a', 'libspeex', '-ar', '16000', '-f', 'ogg'] },
  wv: { codec: ['-c:a', 'wavpack'] },
  ape: { fixture: 'ape/v3990-tags.ape' },
  mpc: { fixture: 'mpc/sv8-tags.mpc' },
};

const callNames = ['writeTags', 'writeTagsToBuffer', 'writeCoverImageToFile', 'writeCoverImageToBuffer'];

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

function statusField(name) {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const match = status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'));
  return match ? Number(match[1]) * 1024 : NaN;
}

// A picture whose bytes the sniffer takes for a JPEG; the rest random, so
// that no page is shared or left untouched.
function picture(size) {
  const bytes = Buffer.allocUnsafeSlow(size);
  crypto.randomFillSync(bytes);
  bytes.set([0xff, 0xd8, 0xff, 0xe0], 0);
  return bytes;
}

async function child(spec) {
  const addon = require(spec.addon);
  const warmPath = `${spec.file}.warm`;
  fs.copyFileSync(spec.file, warmPath);
  await addon.writeTags(warmPath, { title: 'warm', image: { data: picture(1000), picType: 'CoverFront' } });
  fs.unlinkSync(warmPath);

  const audio = spec.call.endsWith('ToBuffer') ? fs.readFileSync(spec.file) : null;
  const pictures = spec.pictures === 'allImages'
    ? [picture(spec.size / 2), picture(spec.size / 2)]
    : [picture(spec.size)];
  const tags = spec.pictures === 'allImages'
    ? { allImages: pictures.map((data) => ({ data, picType: 'CoverFront', mimeType: 'image/jpeg' })) }
    : { image: { data: pictures[0], picType: 'CoverFront', mimeType: 'image/jpeg' } };
  const invoke = {
    writeTags: () => addon.writeTags(spec.file, tags),
    writeTagsToBuffer: () => addon.writeTagsToBuffer(audio, tags),
    writeCoverImageToFile: () => addon.writeCoverImageToFile(spec.file, pictures[0]),
    writeCoverImageToBuffer: () => addon.writeCoverImageToBuffer(audio, pictures[0]),
  }[spec.call];

  global.gc();
  await new Promise((resolve) => setTimeout(resolve, 50));
  global.gc();
  fs.writeFileSync('/proc/self/clear_refs', '5');
  const before = statusField('VmRSS');
  const started = process.hrtime.bigint();
  let outcome = 'ok';
  let result = null;
  try {
    result = await invoke();
  } catch (error) {
    outcome = `${error.code}: ${error.message}`;
  }
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const peak = statusField('VmHWM');
  let stored = null;
  if (outcome === 'ok') {
    // What the written data holds: the pictures read back, by size.
    const read = result ? await addon.readTagsFromBuffer(result) : await addon.readTags(spec.file);
    stored = (read.allImages ?? []).reduce((sum, image) => sum + image.data.length, 0);
  }
  process.stdout.write(JSON.stringify({ before, peak, seconds, outcome, stored }));
}

function makeSources(dir, formats) {
  const files = {};
  for (const format of formats) {
    const source = sources[format];
    const file = path.join(dir, `source-${format}.${source.ext ?? format}`);
    if (source.fixture) {
      fs.copyFileSync(path.join(fixtures, source.fixture), file);
    } else {
      execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=5',
        ...source.codec, '-y', file]);
    }
    files[format] = file;
  }
  return files;
}

function runCase(spec) {
  const run = spawnSync(process.execPath, ['--expose-gc', __filename, '--child', JSON.stringify(spec)], {
    encoding: 'utf8',
    maxBuffer: 1 << 20,
  });
  if (run.status !== 0) {
    return { outcome: `child failed (${run.status ?? run.signal}): ${run.stderr.trim().split('\n').pop()}` };
  }
  return JSON.parse(run.stdout);
}

function megabytes(bytes) {
  return Number.isFinite(bytes) ? Math.round(bytes / MB).toLocaleString('en-US') : '';
}

function main() {
  const size = Number(option('size', 200)) * MB;
  const formats = option('formats', Object.keys(sources).join(',')).split(',');
  const calls = option('calls', callNames.join(',')).split(',');
  const addon = path.resolve(option('addon', path.join(root, 'build', 'tagsmith.node')));
  const check = process.argv.includes('--check');
  const bound = 2 * size + slackBytes;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-cover-memory-'));
  let over = 0;
  try {
    const files = makeSources(dir, formats);
    console.log(`pictures of ${megabytes(size)} MB in all; bound: peak above the start ≤ ${megabytes(bound)} MB\n`);
    console.log('| type | call | pictures | peak above start | within bound | time | outcome |');
    console.log('|---|---|---|---:|---|---:|---|');
    for (const format of formats) {
      for (const call of calls) {
        const pictureForms = call.startsWith('writeCover') ? ['image'] : ['image', 'allImages'];
        for (const pictures of pictureForms) {
          const file = path.join(dir, `case${path.extname(files[format])}`);
          fs.copyFileSync(files[format], file);
          const result = runCase({ addon, file, call, pictures, size });
          fs.rmSync(file, { force: true });
          const above = result.peak - result.before;
          const within = Number.isFinite(above) && above <= bound;
          if (!within) over += 1;
          let outcome = result.outcome;
          if (outcome === 'ok') outcome = `ok, ${megabytes(result.stored)} MB stored`;
          const time = result.seconds === undefined ? '' : `${result.seconds.toFixed(2)} s`;
          console.log(`| ${format} | ${call} | ${pictures === 'image' ? 'image' : 'allImages 2×½'} | ` +
            `${megabytes(above)} MB | ${within ? 'yes' : '**no**'} | ${time} | ${outcome} |`);
        }
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  if (check && over > 0) {
    console.error(`${over} case(s) passed the bound`);
    process.exitCode = 1;
  }
}

if (process.argv[2] === '--child') {
  child(JSON.parse(process.argv[3])).catch((error) => {
    console.error(error.stack);
    process.exit(2);
  });
} else {
  main();
}
