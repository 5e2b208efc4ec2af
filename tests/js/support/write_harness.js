'use strict';
// The proof of one kind of write over every fixture of the built types: each
// case (a record to write, a clear, a cover) runs through the Buffer form and
// the path form, then the results are checked by the add-on itself and by
// the independent tools, each tool run once over all the results.
//
// A case: { name, tags, run: { buffer(bytes), file(path) }, expect, refusal,
//   probe }
//   tags: what the native checks look for (the record, or null for a clear);
//   expect(before, type): the record reading must then give (normalised);
//   refusal: the message prefix of a refused save;
//   probe: whether ffprobe opens its results too (one process per file, so
//   only for the cases that change the most: the full record and the clear;
//   ffmpeg opens every result with the same demuxers when it decodes it).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./addon.js');
const { assertRecord } = require('./records.js');
const { expectedRecord, maskOpen } = require('./mutagen_expect.js');
const { normalised, storedPictures } = require('./write_records.js');
const { checkMutagenView, checkExiftoolView } = require('./write_native.js');
const { REFUSED, TOOL_BLIND, TYPES, fixturesOf } = require('./write_types.js');
const tools = require('./tools.js');

// The MD5 of no audio at all: ffmpeg opened the file but decoded nothing.
const NO_AUDIO_MD5 = 'd41d8cd98f00b204e9800998ecf8427e';

const OGG_TYPES = new Set(['Vorbis', 'Opus', 'Speex']);

// Runs every case's check, collecting the failures, so that one run shows
// every case that fails rather than the first.
function checkEach(cases, check) {
  const failures = [];
  for (const entry of cases) {
    try {
      check(entry);
    } catch (error) {
      failures.push(`${entry.name}: ${error.message}`);
    }
  }
  if (failures.length > 0) {
    assert.fail(`${failures.length} case(s) failed:\n\n${failures.join('\n\n')}`);
  }
}

// The pictures a case hands over, to prove the caller's Buffers unchanged.
function argumentBuffers(tags) {
  if (!tags) return [];
  return [tags.image?.data, ...(tags.allImages ?? []).map((p) => p.data)].filter(Boolean);
}

async function settle(promise) {
  try {
    return { value: await promise };
  } catch (error) {
    return { error };
  }
}

// Both forms of one case over one fixture.
async function runCase(bytes, entry, file) {
  const input = Buffer.from(bytes);
  const pictures = argumentBuffers(entry.tags);
  const picturesBefore = pictures.map((picture) => Buffer.from(picture));
  const buffer = await settle(entry.run.buffer(input));
  fs.writeFileSync(file, bytes);
  const onFile = await settle(entry.run.file(file));
  return {
    name: entry.name,
    entry,
    file,
    buffer,
    onFile,
    fileBytes: fs.readFileSync(file),
    inputUnchanged: input.equals(bytes),
    picturesUnchanged: pictures.every((p, i) => p.equals(picturesBefore[i])),
  };
}

function checkOwnOutcome(bytes, outcome, refusal) {
  assert.ok(outcome.inputUnchanged, "the caller's audio Buffer is unchanged");
  assert.ok(outcome.picturesUnchanged, "the caller's picture Buffers are unchanged");
  if (refusal !== undefined) {
    const message = outcome.entry.refusal + refusal;
    assert.equal(outcome.buffer.error?.message, message, 'the Buffer form is refused');
    assert.equal(outcome.onFile.error?.message, message, 'the path form is refused');
    assert.ok(outcome.fileBytes.equals(bytes), 'the refused file is unchanged');
    return;
  }
  assert.equal(outcome.buffer.error, undefined, 'the Buffer form succeeds');
  assert.equal(outcome.onFile.error, undefined, 'the path form succeeds');
  assert.ok(Buffer.isBuffer(outcome.buffer.value), 'the Buffer form gives a Buffer');
  assert.ok(outcome.fileBytes.equals(outcome.buffer.value),
    'the path form writes the bytes the Buffer form gives');
}

// Proves the cases over every fixture of every built type.
async function proveWrites(t, cases) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-proof-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  // Every fixture's record before and both forms of every case.
  const subjects = [];
  const unreadable = [];
  for (const type of TYPES) {
    for (const relative of fixturesOf(type)) {
      const before = await settle(addon.readTags(fixture(relative)));
      if (before.error) {
        unreadable.push(`${relative} (${before.error.message})`);
        continue;
      }
      const bytes = fixtureBytes(relative);
      const dir = path.join(scratch, String(subjects.length));
      fs.mkdirSync(dir);
      const outcomes = await Promise.all(cases.map((entry, i) =>
        runCase(bytes, entry, path.join(dir, `${i}-${path.basename(relative)}`))));
      subjects.push({ type, relative, bytes, before: before.value, outcomes,
        refusal: REFUSED.get(relative) });
    }
  }
  if (unreadable.length > 0) {
    t.diagnostic('not audio the add-on reads (write_failures covers them): ' +
      unreadable.join(', '));
  }

  const written = (subject) => (subject.refusal === undefined ? subject.outcomes : []);
  const outputs = subjects.flatMap((s) => written(s).map((o) => o.file));
  const originals = subjects.map((s) => fixture(s.relative));
  const probed = subjects.flatMap((s) => written(s).filter((o) => o.entry.probe)
    .map((o) => o.file));
  const oggs = subjects.filter((s) => OGG_TYPES.has(s.type.name))
    .flatMap((s) => [fixture(s.relative), ...written(s).map((o) => o.file)]);
  const ifRuns = (name, work) => (tools.toolProblem(name) === null ? work() : new Map());
  const [md5s, probes, dumps, views, oggz] = await Promise.all([
    ifRuns('ffmpeg', () => tools.decodedMd5s([...originals, ...outputs], scratch)),
    ifRuns('ffprobe', () => tools.ffprobeResults(probed)),
    ifRuns('mutagen', () => tools.mutagenDumps([...originals, ...outputs])),
    ifRuns('exiftool', () => tools.exiftoolViews([...originals, ...outputs])),
    ifRuns('oggz-validate', () => tools.oggzResults(oggs)),
  ]);
  // Our own read-back of every result.
  for (const subject of subjects) {
    for (const outcome of written(subject)) {
      outcome.readBack = await settle(addon.readTags(outcome.file));
    }
  }

  for (const subject of subjects) {
    const { type, relative, bytes, before, refusal } = subject;
    const original = fixture(relative);
    const blind = (st, tool) => {
      const reason = TOOL_BLIND.get(relative)?.[tool];
      if (reason !== undefined) st.skip(reason);
      return reason !== undefined;
    };
    await t.test(relative, async (ft) => {
      await ft.test('both forms, the arguments unchanged, our own read-back', () => {
        checkEach(subject.outcomes, (outcome) => {
          checkOwnOutcome(bytes, outcome, refusal);
          if (refusal !== undefined) return;
          assert.equal(outcome.readBack.error, undefined, 'the result reads');
          const expected = outcome.entry.expect(before, type);
          assertRecord(normalised(outcome.readBack.value), expected);
        });
      });
      if (refusal !== undefined) return;

      await ft.test('ffmpeg decodes the same audio', (st) => {
        if (!tools.usable(st, 'ffmpeg')) return;
        const reference = md5s.get(original);
        if (reference.md5 === null || reference.md5 === NO_AUDIO_MD5) {
          st.skip('ffmpeg decodes no audio from the fixture itself' +
            (reference.stderr ? ` (${reference.stderr})` : ''));
          return;
        }
        checkEach(subject.outcomes, (outcome) => {
          assert.equal(md5s.get(outcome.file).md5, reference.md5,
            `the decoded audio changed (${md5s.get(outcome.file).stderr})`);
        });
      });

      const probedHere = subject.outcomes.filter((o) => o.entry.probe);
      if (probedHere.length > 0) {
        await ft.test('ffprobe opens the result', (st) => {
          if (!tools.usable(st, 'ffprobe')) return;
          checkEach(probedHere, (outcome) => {
            const probe = probes.get(outcome.file);
            assert.equal(probe.status, 0, `ffprobe fails: ${probe.stderr}`);
            assert.ok(probe.audio, 'ffprobe finds an audio stream');
          });
        });
      }

      await ft.test('mutagen reads the fields written, and reads as we do', (st) => {
        if (!tools.usable(st, 'mutagen') || blind(st, 'mutagen')) return;
        const beforeDump = dumps.get(original);
        checkEach(subject.outcomes, (outcome) => {
          const dump = dumps.get(outcome.file);
          assert.equal(dump.type, beforeDump.type, 'mutagen finds the same file type');
          const { tags } = outcome.entry;
          checkMutagenView(type, beforeDump.tag, dump.tag, tags,
            tags === null ? null : storedPictures(tags));
          const mapped = expectedRecord(dump);
          assert.deepStrictEqual(maskOpen(outcome.readBack.value, mapped), mapped,
            'our read-back is what the reading mapping makes of mutagen\'s view');
        });
      });

      await ft.test('exiftool reads the fields written', (st) => {
        if (!tools.usable(st, 'exiftool') || blind(st, 'exiftool')) return;
        checkEach(subject.outcomes, (outcome) => {
          checkExiftoolView(type, views.get(original), views.get(outcome.file),
            outcome.entry.tags, outcome.entry.expect(before, type));
        });
        // The other tags were checked; the primary one cannot be.
        if (type.exiftool === null) st.skip(type.notRead);
      });

      if (OGG_TYPES.has(type.name)) {
        await ft.test('oggz-validate passes the pages', (st) => {
          if (!tools.usable(st, 'oggz-validate')) return;
          if (oggz.get(original).status !== 0) {
            st.skip(`the fixture itself fails: ${oggz.get(original).output}`);
            return;
          }
          checkEach(subject.outcomes, (outcome) => {
            const result = oggz.get(outcome.file);
            assert.equal(result.status, 0, result.output);
          });
        });
      }
    });
  }
}

module.exports = { proveWrites, checkEach };
