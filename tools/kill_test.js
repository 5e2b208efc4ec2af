#!/usr/bin/env node
// Kills a writer process at random moments of a growing write and counts
// what each kill left: the old file, the new one (byte for byte), or
// something else, and whether ffmpeg still decodes the same audio from it.
// Every type gets a file of about --size-mb MB of noise made by ffmpeg; the
// write (a new title and a ~5 MB front cover, so that the tag grows and the
// audio after it moves) is timed without a kill (the median of three), and
// each kill falls at a moment uniform over that time. After each kill the file is written once
// more to the end, and its folder must then hold it alone (no temporary file
// left behind).
//
//   node tools/kill_test.js [--size-mb 100] [--kills 50] [--types MP3,FLAC,...]
//                           [--json results.json] [--keep DIR]
//
// --keep DIR keeps a copy of every file a kill left neither old nor new.
//
// Loads the add-on as the tests do (TAGSMITH_TEST_ADDON names another build).
// Needs ffmpeg. Exits with status 1 when any kill left a file that is
// neither the old nor the new one, or a temporary file survived a next write.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { KILL_TYPES, makeCover, killType, summarise } = require('../tests/js/support/kill_harness.js');

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

function table(rows) {
  const lines = [
    '| type | size | write | kills | old | new | other | damaged audio | temp left after next write |',
    '|---|---:|---:|---:|---:|---:|---:|---:|---:|',
  ];
  for (const r of rows) {
    const how = r.inPlace ? ' (tag after the audio)' : '';
    lines.push(
      `| ${r.type}${how} | ${r.sizeMb.toFixed(1)} MB | ${r.writeMs.toFixed(0)} ms | ${r.kills} | ${r.old} | ` +
        `${r.new} | ${r.other} | ${r.damagedAudio} | ${r.leftoverAfterNextWrite} |`,
    );
  }
  return lines.join('\n');
}

async function main() {
  const megabytes = Number(option('size-mb', 100));
  const kills = Number(option('kills', 50));
  const names = option('types', KILL_TYPES.map((t) => t.name).join(',')).split(',');
  const types = names.map((name) => {
    const type = KILL_TYPES.find((t) => t.name === name);
    if (!type) throw new Error(`unknown type ${name}; known: ${KILL_TYPES.map((t) => t.name).join(', ')}`);
    return type;
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-kill-'));
  const rows = [];
  try {
    const coverFile = makeCover(path.join(dir, 'cover.jpg'));
    const cover = fs.readFileSync(coverFile);
    console.log(
      `${kills} kills per type, files of ~${megabytes} MB, a ${(cover.length / 1e6).toFixed(1)} MB cover; ` +
        `load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`,
    );
    for (const type of types) {
      const keepDir = option('keep', null);
      if (keepDir) fs.mkdirSync(keepDir, { recursive: true });
      const result = await killType(type, { megabytes, kills, dir, coverFile, cover, keepDir });
      const row = summarise(result);
      rows.push({ ...row, results: result.results });
      console.log(
        `${row.type}: old ${row.old}, new ${row.new}, other ${row.other} (damaged audio ${row.damagedAudio}), ` +
          `temp left after the next write ${row.leftoverAfterNextWrite}, next write failed ${row.nextWriteFailed}`,
      );
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`\n${table(rows)}\n`);
  console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} at the end`);
  const json = option('json', null);
  if (json) fs.writeFileSync(json, JSON.stringify(rows, null, 1));
  const bad = rows.some((r) => r.other > 0 || r.leftoverAfterNextWrite > 0);
  process.exitCode = bad ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
