#!/usr/bin/env node
'use strict';
// The writing benchmark: tagsmith's writeTags against TagLib, mutagen,
// node-id3, taglib-wasm and node-taglib-sharp, beside the floor of copying
// each file once. Three benchmarks:
//
//   corpus  every file of a corpus gets a new title and a ~130 KB front cover
//           in place of its ~100 KB one, so that its tag grows
//   fit     every file gets a title as long as its old one, a change that
//           fits the tag's padding or free space (or keeps the ID3v2 tag's size);
//           mp3+own and wav+own are the corpora with the tag rewritten by
//           tagsmith first (its own layout and padding), whose size the change
//           keeps for every writer
//   large   one large file gets a new title and a 3.6 MB front cover; its time
//           against cp of the same file (and, in the last rows, a title as long
//           as its old one)
//
// Each measurement is its own process, run on fresh copies of the files (made
// and written back to disk before it starts, untimed), which it writes once
// each after an untimed warm-up write of another copy; its time is taken
// inside it. Afterwards mutagen checks every written file (verify.py), and in
// the first run ffmpeg checks that the audio of the first one is unchanged.
// Tables give medians over the runs of the rate and of the time as a multiple
// of the floor's (or cp's) in the same run.
//
//   node bench/write/run.js [--bench corpus,fit,large] [--runs 5] [--files 300]
//                           [--formats mp3,wav,flac,ogg,opus,m4a] [--inflight N]
//                           [--only tagsmith]   (writers whose name contains it, the floor and the copies)
//                           [--env NAME=VALUE]  (set for every measured process)
//                           [--addon path/to/tagsmith.node]     (another build measured as tagsmith)
//                           [--baseline path/to/tagsmith.node]  (another build's rows beside
//                                                                tagsmith's, in the same runs)
//
// Needs: bench/write/make_corpus.sh run once, `npm install` in bench/write,
// libtag1-dev, python3-mutagen, ffmpeg, and the add-on built (npm run build).

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const here = __dirname;
const corpus = path.join(here, '..', 'corpus');
const out = path.join(here, '..', 'out');
const work = path.join(out, 'write');
const node22 = path.join(here, 'node_modules', '.bin', 'node');
const python = '/usr/bin/python3';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const benches = option('bench', 'corpus,fit,large').split(',');
const runs = Number(option('runs', 5));
const fileCount = Number(option('files', 300));
const processors = os.availableParallelism?.() ?? os.cpus().length;
const inflight = Number(option('inflight', processors));
const only = option('only', '');
const addon = option('addon', null);
const baseline = option('baseline', null);
const extraEnv = Object.fromEntries(
  process.argv
    .map((arg, i) => (arg === '--env' ? process.argv[i + 1] : null))
    .filter(Boolean)
    .map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]),
);
const TITLE = 'A new title from the write benchmark';
const COVER = path.join(corpus, 'write', 'cover-130k.jpg');
const LARGE_COVER = path.join(corpus, 'write', 'cover-3.6m.jpg');

function buildDrivers() {
  fs.mkdirSync(out, { recursive: true });
  execFileSync('cc', ['-O2', '-o', path.join(out, 'floor_copy'), path.join(here, 'floor_copy.c')]);
  const taglib = execFileSync('pkg-config', ['--cflags', '--libs', 'taglib']).toString().trim();
  execFileSync('sh', [
    '-c',
    `g++ -O2 -std=c++17 -o "${path.join(out, 'taglib_write')}" "${path.join(here, 'taglib_write.cpp')}" ${taglib}`,
  ]);
}

const tagsmithNode = process.execPath;
function nodeWriter(name, library, lanes, executable = tagsmithNode, build = addon) {
  const env = library === 'tagsmith' && build ? { TAGSMITH_BENCH_ADDON: path.resolve(build) } : {};
  return { name, library, env, run: [executable, path.join(here, 'node_writer.js'), library, String(lanes)] };
}
// The baseline build's row beside a tagsmith row (--baseline).
function withBaseline(writer) {
  if (!baseline || writer.library !== 'tagsmith') return [writer];
  const [, script, library, lanes] = writer.run;
  const twin = nodeWriter(`${writer.name} (baseline build)`, library, Number(lanes), tagsmithNode, baseline);
  twin.run[1] = script;
  return [writer, { ...twin, mode: writer.mode, baselineOf: writer.name }];
}

// Every writer of one benchmark on one format. `floor` is the reference.
function writers(bench, format) {
  const floor =
    bench === 'large'
      ? { name: 'cp of the file', floor: true, run: [path.join(out, 'floor_copy'), 'cp'] }
      : { name: 'floor (copy each file once)', floor: true, run: [path.join(out, 'floor_copy'), 'copy'] };
  const floorCopy = path.join(out, 'floor_copy');
  // What a crash-safe save's flush costs: the copy made the way it replaces a
  // file (a new file renamed over the old), with and without the fdatasync
  // and the folder's fsync.
  const copiers = [
    ...(bench === 'large' ? [{ name: 'copy in one buffer (floor_copy)', copier: true, run: [floorCopy, 'copy'] }] : []),
    { name: 'copy, rename over (no flush)', copier: true, run: [floorCopy, 'replace-unflushed'] },
    { name: 'copy, fdatasync, rename over, fsync folder', copier: true, run: [floorCopy, 'replace'] },
  ];
  const list = [
    floor,
    ...copiers,
    nodeWriter('tagsmith writeTags, 1 in flight', 'tagsmith', 1),
    ...(bench === 'large' ? [] : [nodeWriter(`tagsmith writeTags, ${inflight} in flight`, 'tagsmith', inflight)]),
    { name: 'TagLib 1.13 (C++)', run: [path.join(out, 'taglib_write')] },
    { name: 'mutagen', run: [python, path.join(here, 'mutagen_write.py')] },
    ...(extension(format) === 'mp3' ? [nodeWriter('node-id3 update (sync)', 'node-id3', 1)] : []),
    nodeWriter('taglib-wasm edit (Node 22)', 'taglib-wasm', 1, node22),
    nodeWriter('node-taglib-sharp (sync)', 'node-taglib-sharp', 1),
  ];
  if (bench === 'large') {
    // The same files with a change that fits: a title as long as the old one.
    list.push({ ...nodeWriter('tagsmith writeTags, title only', 'tagsmith', 1), mode: 'fit' });
    list.push({ name: 'TagLib 1.13, title only', run: [path.join(out, 'taglib_write')], mode: 'fit' });
    list.push({ name: 'mutagen, title only', run: [python, path.join(here, 'mutagen_write.py')], mode: 'fit' });
  }
  return list
    .flatMap(withBaseline)
    .filter((w) => w.floor || w.copier || !only || w.name.includes(only));
}

const extension = (format) => format.replace('+own', '');

function pristineFiles(bench, format) {
  if (bench === 'large') return [path.join(corpus, 'large', format, `large.${format}`)];
  const dir = format.endsWith('+own') ? prepare(format) : path.join(corpus, format);
  return fs.readdirSync(dir).sort().slice(0, fileCount).map((f) => path.join(dir, f));
}

// The corpus of a format with every tag rewritten by tagsmith, made once.
function prepare(format) {
  const dir = path.join(out, 'write-prepared', format);
  if (fs.existsSync(dir)) return dir;
  const source = path.join(corpus, extension(format));
  const names = fs.readdirSync(source).sort().slice(0, fileCount);
  fs.mkdirSync(dir, { recursive: true });
  for (const name of names) fs.copyFileSync(path.join(source, name), path.join(dir, name));
  execFileSync(process.execPath, [
    path.join(here, 'node_writer.js'),
    'prepare',
    ...names.map((name) => path.join(dir, name)),
  ]);
  return dir;
}

// Fresh copies of the files, named like the corpus's (the fit titles follow
// the names), and of a warm-up file in a folder of its own; all written back
// to disk, so that no measurement competes with the writeback of the last.
function freshCopies(bench, format) {
  const dir = path.join(work, format);
  const ext = extension(format);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'warm'), { recursive: true });
  const files = pristineFiles(bench, format).map((source, i) => {
    const target = path.join(dir, `${String(i).padStart(4, '0')}.${ext}`);
    fs.copyFileSync(source, target);
    return target;
  });
  const warmUp = path.join(dir, 'warm', `0000.${ext}`);
  fs.copyFileSync(path.join(corpus, ext, `0000.${ext}`), warmUp);
  execFileSync('sync', ['-f', dir]);
  return { files, warmUp };
}

function audioDigest(file) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 'md5', '-']).toString().trim();
}

function firstLine(text) {
  return text.toString().trim().split('\n').pop().slice(0, 120);
}

function measure(writer, bench, format, checkAudio) {
  const { files, warmUp } = freshCopies(bench, format);
  const mode = writer.mode ?? (bench === 'fit' ? 'fit' : 'grow');
  // The fresh copies have just changed their folder. A folder that a tagger
  // edits in place seldom changed in the last second, and a write relies on
  // that to skip listing it again for leftovers of killed writes
  // (src/engine/io/quiet_directories.h); so the changes that fit wait for it.
  if (mode === 'fit') Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1100);
  const cover = bench === 'large' ? LARGE_COVER : COVER;
  const [command, ...fixed] = writer.run;
  const copies = writer.floor || writer.copier;
  const args = copies ? [...fixed, ...files] : [...fixed, mode, TITLE, cover, warmUp, ...files];
  const result = spawnSync(command, args, {
    cwd: here,
    maxBuffer: 1 << 24,
    env: { ...process.env, ...extraEnv, ...(writer.env ?? {}) },
  });
  if (result.status !== 0) return { error: firstLine(result.stderr || result.stdout || 'failed') };
  const measured = JSON.parse(result.stdout.toString().trim().split('\n').pop());
  if (copies) return measured;
  const verified = spawnSync(python, [path.join(here, 'verify.py'), mode, TITLE, cover, ...files]);
  if (verified.status !== 0) return { error: `wrong result: ${firstLine(verified.stdout)}` };
  if (checkAudio) {
    const source = pristineFiles(bench, format)[0];
    if (audioDigest(source) !== audioDigest(files[0])) return { error: 'the audio changed' };
  }
  return measured;
}

function idlePeakKib() {
  const text = execFileSync(process.execPath, [path.join(here, 'node_writer.js'), 'idle', 'tagsmith'], {
    env: { ...process.env, ...extraEnv },
  });
  return JSON.parse(text.toString()).peakKib;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const formatsOf = {
  corpus: 'mp3,wav,flac,ogg,opus,m4a',
  fit: 'mp3,mp3+own,wav,wav+own,flac,m4a',
  large: 'wav,mp3,flac,m4a',
};

function runBench(bench, results) {
  const known = formatsOf[bench].split(',');
  const formats = option('formats', formatsOf[bench]).split(',').filter((f) => known.includes(f));
  for (const format of formats) {
    const list = writers(bench, format);
    const rows = list.map(() => ({ seconds: [], ratios: [], flushedRatios: [], peaks: [], errors: [] }));
    // The copy with a crash-safe save's flush: the floor of a write through
    // a replacement file.
    const flushed = list.findIndex((w) => w.run[1] === 'replace');
    const idle = [];
    for (let run = 0; run < runs; run++) {
      const measured = list.map((w) => measure(w, bench, format, run === 0));
      idle.push(idlePeakKib());
      measured.forEach((m, i) => {
        if (m.error) return rows[i].errors.push(m.error);
        rows[i].seconds.push(m.seconds);
        rows[i].peaks.push(m.peakKib);
        if (!measured[0].error) rows[i].ratios.push(m.seconds / measured[0].seconds);
        if (flushed >= 0 && !measured[flushed].error) {
          rows[i].flushedRatios.push(m.seconds / measured[flushed].seconds);
        }
      });
    }
    const files = pristineFiles(bench, format);
    const size = files.reduce((sum, f) => sum + fs.statSync(f).size, 0);
    const idleKib = median(idle);
    results.push({ bench, format, files: files.length, bytes: size, idleKib, rows: list.map((w, i) => ({ name: w.name, ...rows[i] })) });
    printTable(bench, format, files.length, size, idleKib, list, rows);
  }
}

function printTable(bench, format, count, size, idleKib, list, rows) {
  const mb = (kib) => `${(kib / 1024).toFixed(0)} MB`;
  if (bench === 'large') {
    console.log(`### ${format}: ${(size / 1e6).toFixed(1)} MB, new title and 3.6 MB cover\n`);
    console.log('| writer | time | × cp | × flushed copy | peak RSS | above idle Node |');
    console.log('|---|---:|---:|---:|---:|---:|');
  } else {
    const what = bench === 'fit' ? 'title of the same length' : 'new title and ~130 KB cover';
    const name = format.endsWith('+own') ? `${extension(format)}, tags rewritten by tagsmith first` : format;
    console.log(`### ${name}: ${count} files, ${(size / 1e6).toFixed(1)} MB, ${what}\n`);
    console.log('| writer | files/s | time vs floor | vs flushed copy | peak RSS |');
    console.log('|---|---:|---:|---:|---:|');
  }
  list.forEach((w, i) => {
    const row = rows[i];
    if (row.seconds.length === 0) {
      console.log(`| ${w.name} | ${row.errors[0]} | | | |`);
      return;
    }
    const seconds = median(row.seconds);
    const ratio = row.ratios.length ? `${median(row.ratios).toFixed(2)}×` : '';
    const flushedRatio = row.flushedRatios.length ? `${median(row.flushedRatios).toFixed(2)}×` : '';
    const peak = median(row.peaks);
    if (bench === 'large') {
      const above = w.library === 'tagsmith' ? mb(peak - idleKib) : '';
      console.log(
        `| ${w.name} | ${(seconds * 1000).toFixed(1)} ms | ${ratio} | ${flushedRatio} | ${mb(peak)} | ${above} |`,
      );
    } else {
      console.log(`| ${w.name} | ${Math.round(count / seconds)} | ${ratio} | ${flushedRatio} | ${mb(peak)} |`);
    }
  });
  if (bench === 'large') console.log(`\nidle Node with tagsmith loaded: ${mb(idleKib)}`);
  console.log('');
}

function main() {
  buildDrivers();
  fs.rmSync(path.join(out, 'write-prepared'), { recursive: true, force: true });
  const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');
  const envText = Object.entries(extraEnv).map(([k, v]) => `${k}=${v}`).join(' ');
  console.log(
    `${processors} processors; ${runs} runs; load average ${load()} at the start` +
      `${envText ? `; environment: ${envText}` : ''}.\n`,
  );
  const results = [];
  for (const bench of benches) {
    console.log(`## ${bench}\n`);
    runBench(bench, results);
  }
  console.log(`load average ${load()} at the end.`);
  fs.writeFileSync(path.join(out, `write-results-${Date.now()}.json`), JSON.stringify(results, null, 1));
  fs.rmSync(work, { recursive: true, force: true, maxRetries: 0 });
}

main();
