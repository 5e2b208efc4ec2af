'use strict';
// The independent tools that check written files (ffmpeg, ffprobe, mutagen,
// exiftool, oggz-validate), each run over many files per process and a few
// processes at a time.
//
// A tool that is missing is a broken set-up under CI (the check fails) and a
// visible skip elsewhere: `usable(t, name)` says which, once per check.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const PYTHON = '/usr/bin/python3';
const MUTAGEN_DUMP = path.join(__dirname, 'mutagen_dump.py');

// How each tool is asked whether it runs at all.
const PROBES = {
  ffmpeg: ['ffmpeg', ['-version']],
  ffprobe: ['ffprobe', ['-version']],
  mutagen: [PYTHON, ['-c', 'import mutagen']],
  exiftool: ['exiftool', ['-ver']],
  'oggz-validate': ['oggz-validate', ['--version']],
};

const problems = new Map();

// Why the tool cannot run, or null when it can.
function toolProblem(name) {
  if (!problems.has(name)) {
    const [command, args] = PROBES[name];
    const probe = spawnSync(command, args, { encoding: 'utf8' });
    let problem = null;
    if (probe.error) problem = `${command}: ${probe.error.message}`;
    else if (probe.status !== 0) problem = (probe.stderr || probe.stdout).trim().split('\n').pop();
    problems.set(name, problem);
  }
  return problems.get(name);
}

// True when the check can run; otherwise fails the test under CI, or marks
// it skipped with the reason.
function usable(t, name) {
  const problem = toolProblem(name);
  if (problem === null) return true;
  if (process.env.CI) assert.fail(`${name} is needed for this check (CI is set): ${problem}`);
  t.skip(`${name} not installed: ${problem}`);
  return false;
}

// How many tool processes run at once: the tools are single-threaded here,
// and the machine may be shared.
const PARALLEL = Math.max(2, Math.min(4, os.availableParallelism?.() ?? os.cpus().length));

function run(command, args, { input } = {}) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe',
      'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    if (input !== undefined) child.stdin.end(input);
    child.on('error', (error) => resolve({ status: null, stdout: '', stderr: error.message }));
    child.on('close', (status) => resolve({
      status,
      stdout: Buffer.concat(out).toString('utf8'),
      stderr: Buffer.concat(err).toString('utf8'),
    }));
  });
}

// Runs `work` over every item, `PARALLEL` at a time, in order of the items.
async function pool(items, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: Math.min(PARALLEL, items.length) }, worker));
  return results;
}

function chunks(items, size) {
  const result = [];
  for (let i = 0; i < items.length; i += size) result.push(items.slice(i, i + size));
  return result;
}

function unique(paths) {
  return [...new Set(paths)];
}

// --- ffmpeg: the decoded audio ------------------------------------------------

// The MD5 of the audio ffmpeg decodes (`ffmpeg -i F -map 0:a -f md5 -`), or
// null with ffmpeg's complaint when it cannot open or decode the file. Many
// files share one ffmpeg process, each to its own md5 output; a file that
// stops the whole process is decoded on its own.
async function decodedMd5s(paths, scratch) {
  const files = unique(paths);
  const results = new Map();
  const decodeOnce = async (group, tag) => {
    const outputs = group.map((_, i) => path.join(scratch, `md5-${tag}-${i}.txt`));
    const args = ['-v', 'error', '-nostdin', '-threads', '1'];
    for (const file of group) args.push('-i', file);
    group.forEach((_, i) => args.push('-map', `${i}:a`, '-f', 'md5', '-y', outputs[i]));
    const ran = await run('ffmpeg', args);
    return group.map((file, i) => {
      const text = fs.existsSync(outputs[i]) ? fs.readFileSync(outputs[i], 'utf8').trim() : '';
      fs.rmSync(outputs[i], { force: true });
      const md5 = /^MD5=([0-9a-f]{32})$/.exec(text)?.[1] ?? null;
      // What ffmpeg says belongs to one file only when it decoded one.
      return { md5, status: ran.status, stderr: group.length === 1 ? ran.stderr.trim() : '' };
    });
  };
  const groups = chunks(files, 40);
  await pool(groups, async (group, g) => {
    let found = await decodeOnce(group, `${g}`);
    if (found.some((entry) => entry.md5 === null) && group.length > 1) {
      found = [];
      for (const [i, file] of group.entries()) found.push(...await decodeOnce([file], `${g}-${i}`));
    }
    group.forEach((file, i) => results.set(file, found[i]));
  });
  return results;
}

// --- ffprobe: the container opens -------------------------------------------

async function ffprobeResults(paths) {
  const files = unique(paths);
  const results = new Map();
  await pool(files, async (file) => {
    const ran = await run('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type',
      '-of', 'json', file]);
    let streams = [];
    try {
      streams = JSON.parse(ran.stdout).streams ?? [];
    } catch {
      streams = [];
    }
    results.set(file, { status: ran.status, stderr: ran.stderr.trim(),
      audio: streams.some((stream) => stream.codec_type === 'audio') });
  });
  return results;
}

// --- mutagen: the raw fields of the primary tag (mutagen_dump.py) -----------

async function mutagenDumps(paths) {
  const files = unique(paths);
  const results = new Map();
  await pool(chunks(files, Math.ceil(files.length / PARALLEL) || 1), async (group) => {
    const ran = await run(PYTHON, [MUTAGEN_DUMP, ...group]);
    assert.equal(ran.status, 0, `mutagen_dump.py failed: ${ran.stderr}`);
    JSON.parse(ran.stdout).forEach((dump, i) => results.set(group[i], dump));
  });
  return results;
}

// --- exiftool: every tag it finds, by group -----------------------------------

// exiftool's view of each file: { "<group>": { "<tag>": [values] } }, the
// values of duplicated tags (exiftool's copies) together, binary values as
// "base64:..." texts.
async function exiftoolViews(paths) {
  const files = unique(paths);
  const results = new Map();
  await pool(chunks(files, 200), async (group) => {
    const ran = await run('exiftool', ['-j', '-G1:4', '-a', '-b', '-q', '-q', '-charset',
      'filename=utf8', '-@', '-'], { input: group.join('\n') + '\n' });
    let parsed = [];
    try {
      parsed = JSON.parse(ran.stdout);
    } catch {
      assert.fail(`exiftool gave no JSON: ${ran.stderr}`);
    }
    for (const entry of parsed) {
      const view = {};
      for (const [key, value] of Object.entries(entry)) {
        const parts = key.split(':');
        if (parts.length < 2) continue;
        const groupName = parts[0];
        const tag = parts[parts.length - 1];
        view[groupName] ??= {};
        (view[groupName][tag] ??= []).push(String(value));
      }
      results.set(path.resolve(entry.SourceFile), view);
    }
  });
  return new Map(files.map((file) => [file, results.get(path.resolve(file)) ?? null]));
}

// --- oggz-validate: the Ogg page structure ------------------------------------

async function oggzResults(paths) {
  const files = unique(paths);
  const results = new Map();
  await pool(files, async (file) => {
    const ran = await run('oggz-validate', [file]);
    results.set(file, { status: ran.status, output: (ran.stdout + ran.stderr).trim() });
  });
  return results;
}

module.exports = {
  toolProblem,
  usable,
  pool,
  decodedMd5s,
  ffprobeResults,
  mutagenDumps,
  exiftoolViews,
  oggzResults,
};
