'use strict';
// Cross-check of every fixture under tests/fixtures/ against mutagen, an
// independent tag reader: mutagen_dump.py dumps the raw fields of each file's
// primary tag, mutagen_expect.js maps them to the record that reading must
// give, and the add-on's record must agree wherever that mapping decides.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { addon, fixture, root } = require('./support/addon.js');
const { expectedRecord, maskOpen } = require('./support/mutagen_expect.js');

const python = '/usr/bin/python3';
const dumpScript = path.join(__dirname, 'support', 'mutagen_dump.py');
const fixturesDir = path.join(root, 'tests', 'fixtures');

// Pictures, texts and recipes kept beside the audio fixtures.
const notAudio = /\.(png|jpe?g|gif|bmp|webp|tiff?|txt|md|json|py|sh)$/i;

// Fixtures that the mapping from mutagen's view cannot cover, with the reason.
// The files damaged on purpose are rejected by the add-on (their own tests
// say so); mutagen either reads them regardless or fails as well.
const rejectedButReadByMutagen = 'damaged on purpose, rejected by the add-on; mutagen reads ' +
  'the tag regardless';
const excluded = new Map([
  ['aiff/no-comm-fails.aiff', `${rejectedButReadByMutagen} (no COMM chunk)`],
  ['wav/no-fmt-fails.wav', `${rejectedButReadByMutagen} (no fmt chunk)`],
  ['ogg/bad-crc.ogg', `${rejectedButReadByMutagen} (it does not check Ogg page CRCs)`],
  ['m4a/meta-without-version.m4a', 'a meta box without version and flags, which mutagen ' +
    'does not read'],
  ['misc/empty.mp3', 'no audio data at all'],
  ['damaged/mdia-renamed.m4a', 'a track without mdia: mutagen fails on the stream info (the ' +
    'add-on reads the tag; its saves are tested in write_damaged.test.js)'],
  ['damaged/moov-last-mdia-renamed.m4a', 'a track without mdia: mutagen fails on the stream ' +
    'info (the add-on reads the tag; its saves are tested in write_damaged.test.js)'],
  ['ogg/flac-in-ogg-fails.oga', 'FLAC in Ogg, a codec the add-on does not read (it fails ' +
    'with "Failed to read audio file")'],
  ['mp3/junk-beyond-limit-fails.mp3', 'no frame sync within the junk limit: no file type'],
  ['mp3/truncated-tag-fails.mp3', 'the ID3v2 tag runs past the end of the file'],
  ['mp3/v22-compressed-tag-fails.mp3', 'a compressed ID3v2.2 tag, which mutagen cannot read'],
  ['mp3/v25-tag-fails.mp3', 'an ID3v2.5 tag, which mutagen cannot read'],
  ...['misc/ffmpeg-8x8.ico', 'misc/m4a-ftyp-damaged.m4a', 'misc/w64-by-ffmpeg.w64'].map((name) =>
    [name, 'no audio file of ours, with a frame sync by chance (not_audio.test.js)']),
  ...['wav/rf64-by-ffmpeg.wav', 'wav/bw64-patched-from-rf64.wav', 'wav/rf64-piped-by-ffmpeg.wav',
    'wav/rf64-id3-chunk-appended.wav'].map((name) => [name, 'RF64 or BW64, which mutagen does ' +
    'not read (its WAVE wants a RIFF root chunk); ffprobe checks them (tests/engine/riff)']),
]);

function listFiles(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true })
    .sort((a, b) => a.name.localeCompare(b.name))
    .flatMap((entry) => {
      const relative = prefix ? `${prefix}/${entry.name}` : entry.name;
      if (entry.isDirectory()) return listFiles(path.join(dir, entry.name), relative);
      return entry.isFile() && !notAudio.test(entry.name) ? [relative] : [];
    });
}

function mutagenProblem() {
  const probe = spawnSync(python, ['-c', 'import mutagen'], { encoding: 'utf8' });
  if (probe.error) return `${python}: ${probe.error.message}`;
  if (probe.status !== 0) return probe.stderr.trim().split('\n').pop();
  return null;
}

function dumpTags(relativePaths) {
  const run = spawnSync(python, [dumpScript, ...relativePaths.map((f) => fixture(f))],
    { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  assert.equal(run.status, 0, `mutagen_dump.py failed: ${run.error ?? run.stderr}`);
  return JSON.parse(run.stdout);
}

test('every fixture reads as mutagen sees its primary tag', async (t) => {
  const problem = mutagenProblem();
  // CI installs mutagen: there a missing mutagen is a broken set-up, not a
  // reason to check nothing.
  if (problem !== null && process.env.CI) {
    assert.fail(`mutagen is needed for the cross-check (CI is set): ${problem}`);
  }
  if (problem !== null) {
    t.skip(`mutagen not installed: ${problem}`);
    return;
  }
  const files = listFiles(fixturesDir);
  for (const name of excluded.keys()) {
    assert.ok(files.includes(name), `${name} is listed as excluded but no longer exists`);
  }
  const checked = files.filter((name) => !excluded.has(name));
  const dumps = dumpTags(checked);
  for (const [index, relative] of checked.entries()) {
    const dump = dumps[index];
    await t.test(relative, async () => {
      assert.notEqual(dump.type, null,
        'no file type found in the content: list the fixture as excluded, with the reason');
      assert.equal(dump.tag?.error, undefined,
        `mutagen cannot read the tag (${dump.tag?.error}): list the fixture as excluded, ` +
        'with the reason');
      const expected = expectedRecord(dump);
      const actual = await addon.readTags(fixture(relative));
      assert.deepStrictEqual(maskOpen(actual, expected), expected);
    });
  }
  for (const [relative, reason] of excluded) {
    await t.test(relative, (sub) => sub.skip(reason));
  }
});
