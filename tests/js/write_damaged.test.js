'use strict';
// Writes of damaged files and of values a file type cannot store: a save
// that cannot keep the file sound fails before anything is written (the
// file and the caller's Buffer stay byte for byte as they were), and one
// that can works and leaves the audio alone. The files are encoder output
// with one structure damaged afterwards (tests/fixtures/damaged/, made by
// tools/fixtures/damaged_input.sh).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { copyOf, failureMessage: failure, scratchDirs } = require('./support/scratch.js');
const { usable, decodedMd5s } = require('./support/tools.js');
const { TYPES, firstWritable } = require('./support/write_types.js');

const WRITE = 'Failed to write audio to buffer: ';
const CLEAR = 'Failed to write audio file: ';
const COVER = 'Failed to write cover image to buffer: ';

const scratchDir = scratchDirs('write-damaged');

// An 8x8 PNG, small but larger than any free space beside the fixtures' ilst.
const PNG = fixtureBytes('m4a/pictures/front.png');
const LONG_TITLE = 'g'.repeat(3000);

// --- MP4: the chunk offsets must all be known before the media moves ------

const NOT_FOUND = 'Mp4: the chunk offsets of a track cannot be found, so the data after moov ' +
  'cannot move';
const OFFSET_CASES = [
  ['damaged/mdia-renamed.m4a', NOT_FOUND],
  ['damaged/minf-renamed.m4a', NOT_FOUND],
  ['damaged/stbl-renamed.m4a', NOT_FOUND],
  ['damaged/stco-renamed.m4a', NOT_FOUND],
  ['damaged/stco-count.m4a', 'MP4 Atom: Chunk offset table is damaged'],
];

test('MP4 with moov first and a track whose chunk offsets are out of reach', async (t) => {
  const dir = scratchDir(t);
  for (const [relative, text] of OFFSET_CASES) {
    await t.test(relative, async () => {
      const original = fixtureBytes(relative);
      const file = copyOf(dir, relative);
      const growing = [
        ['writeTags', () => addon.writeTags(file, { title: LONG_TITLE }), WRITE],
        ['writeTags with a cover', () => addon.writeTags(file,
          { allImages: [{ data: PNG, picType: 'CoverFront' }] }), WRITE],
        ['writeCoverImageToFile', () => addon.writeCoverImageToFile(file, PNG), COVER + WRITE],
      ];
      for (const [name, call, prefix] of growing) {
        assert.equal(await failure(call()), prefix + text, name);
        assert.deepEqual(fs.readFileSync(file), original, `${name} leaves the file as it was`);
      }
      const input = Buffer.from(original);
      assert.equal(await failure(addon.writeTagsToBuffer(input, { title: LONG_TITLE })),
        WRITE + text);
      assert.equal(await failure(addon.writeCoverImageToBuffer(input, PNG)), COVER + WRITE + text);
      assert.deepEqual(input, original, 'the Buffer is left as it was');

      // A title of the same length fits where the old one was, and a clear
      // turns the ilst into free space: nothing after moov moves.
      await addon.writeTags(file, { title: 'Renamed' });
      assert.equal(fs.statSync(file).size, original.length);
      assert.equal((await addon.readTags(file)).title, 'Renamed');
      assert.equal((await addon.readTagsFromBuffer(
        await addon.writeTagsToBuffer(input, { title: 'Renamed' }))).title, 'Renamed');
      await addon.clearTags(file);
      assert.equal(fs.statSync(file).size, original.length);
      assert.equal((await addon.readTags(file)).title, undefined);
    });
  }
});

test('MP4 with moov after the media: a growing write moves nothing and works', async (t) => {
  const relative = 'damaged/moov-last-mdia-renamed.m4a';
  const original = fixtureBytes(relative);
  const moovAt = original.lastIndexOf(Buffer.from('moov')) - 4;
  const file = copyOf(scratchDir(t), relative);
  await addon.writeTags(file, { title: LONG_TITLE, allImages: [{ data: PNG, picType: 'Other' }] });
  const written = fs.readFileSync(file);
  assert.ok(written.length > original.length);
  assert.deepEqual(written.subarray(0, moovAt), original.subarray(0, moovAt),
    'every byte before moov, the media included, is kept');
  assert.equal((await addon.readTags(file)).title, LONG_TITLE);
});

// --- MP4: a damaged copy of trkn beside the intact one --------------------

test('a trkN atom beside trkn reads as mutagen and ffprobe read the file', async (t) => {
  const relative = 'damaged/trkN-beside-trkn.m4a';
  const tags = await addon.readTags(fixture(relative));
  assert.deepEqual(tags.track, { no: 4, of: 9 });
  if (usable(t, 'mutagen')) {
    const ran = spawnSync('/usr/bin/python3', ['-c',
      'import sys, json; from mutagen.mp4 import MP4; ' +
      'print(json.dumps(MP4(sys.argv[1]).tags["trkn"]))', fixture(relative)], { encoding: 'utf8' });
    assert.equal(ran.status, 0, ran.stderr);
    assert.deepEqual(JSON.parse(ran.stdout), [[4, 9]]);
  }
  if (usable(t, 'ffprobe')) {
    const ran = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'format_tags=track', '-of',
      'default=nw=1:nk=1', fixture(relative)], { encoding: 'utf8' });
    assert.equal(ran.stdout.trim(), '4/9');
  }
  // A write of the track number changes trkn and keeps the damaged atom as
  // stored.
  const written = await addon.writeTagsToBuffer(fixtureBytes(relative), { track: { no: 5 } });
  assert.deepEqual((await addon.readTagsFromBuffer(written)).track, { no: 5, of: 9 });
  assert.ok(written.includes(Buffer.from('trkN')));
});

// --- Values a file type cannot store ---------------------------------------

test('an MP4 track or disc number above 65535 fails the write', async (t) => {
  const relative = 'damaged/trkN-beside-trkn.m4a';
  const original = fixtureBytes(relative);
  const file = copyOf(scratchDir(t), relative);
  const cases = [
    [{ track: { no: 70000 } },
      'the track number 70000 is too large for an MP4 trkn atom (at most 65535)'],
    [{ track: { no: 3, of: 65536 } },
      'the track total 65536 is too large for an MP4 trkn atom (at most 65535)'],
    [{ title: 'kept back', disc: { no: 4294967295 } },
      'the disc number 4294967295 is too large for an MP4 disk atom (at most 65535)'],
    [{ disc: { of: 100000 } },
      'the disc total 100000 is too large for an MP4 disk atom (at most 65535)'],
  ];
  for (const [tags, text] of cases) {
    assert.equal(await failure(addon.writeTags(file, tags)), `${WRITE}Mp4: ${text}`);
    assert.deepEqual(fs.readFileSync(file), original);
    const input = Buffer.from(original);
    assert.equal(await failure(addon.writeTagsToBuffer(input, tags)), `${WRITE}Mp4: ${text}`);
    assert.deepEqual(input, original);
  }
  // The largest values are stored; 0 means "not set" in the pair and leaves
  // that part out, as reading a stored 0 does.
  await addon.writeTags(file, { track: { no: 65535, of: 65535 }, disc: { no: 0, of: 2 } });
  const tags = await addon.readTags(file);
  assert.deepEqual(tags.track, { no: 65535, of: 65535 });
  assert.deepEqual(tags.disc, { of: 2 });
});

test('the other types store a track and disc number above 65535 as written', async (t) => {
  const dir = scratchDir(t);
  const record = { track: { no: 70000, of: 4294967295 }, disc: { no: 65536, of: 99999 } };
  for (const type of TYPES.filter((each) => each.name !== 'Mp4')) {
    const relative = await firstWritable(type);
    assert.ok(relative, `a writable ${type.name} fixture`);
    const file = copyOf(dir, relative);
    await addon.writeTags(file, record);
    const tags = await addon.readTags(file);
    assert.deepEqual({ track: tags.track, disc: tags.disc }, record, relative);
  }
});

// --- APE: a header that disagrees with its footer ---------------------------

// The APE tag's first byte, found from its footer at the end of the data.
function apeTagStart(bytes) {
  const footer = bytes.length - 32;
  assert.equal(bytes.toString('latin1', footer, footer + 8), 'APETAGEX');
  return bytes.length - bytes.readUInt32LE(footer + 12) - 32;
}
const countOf = (bytes, text) => bytes.toString('latin1').split(text).length - 1;

test('an APE tag whose header disagrees with its footer: no stray header stays', async (t) => {
  const dir = scratchDir(t);
  const primary = ['damaged/ape-header-count.wv', 'damaged/ape-header-flags.mpc',
    'damaged/ape-header-damaged.ape'];
  const checked = [];
  for (const relative of primary) {
    const original = fixtureBytes(relative);
    const audio = original.subarray(0, apeTagStart(original));
    assert.equal(countOf(audio, 'APETAGEX'), 0);

    const cleared = copyOf(dir, relative);
    await addon.clearTags(cleared);
    assert.deepEqual(fs.readFileSync(cleared), audio, `${relative}: a clear leaves the audio only`);
    assert.deepEqual(await addon.readTags(cleared), {});
    assert.deepEqual(await addon.clearTagsToBuffer(original), audio);

    const written = path.join(dir, `written-${path.basename(relative)}`);
    fs.copyFileSync(fixture(relative), written);
    await addon.writeTags(written, { title: 'New title' });
    const bytes = fs.readFileSync(written);
    assert.deepEqual(bytes.subarray(0, audio.length), audio);
    assert.equal(apeTagStart(bytes), audio.length, `${relative}: the new tag follows the audio`);
    assert.equal(countOf(bytes, 'APETAGEX'), 2, 'one header and one footer');
    assert.equal((await addon.readTags(written)).title, 'New title');
    checked.push([fixture(relative), cleared, written]);
  }
  // MPEG audio keeps its APE tag as read (a secondary tag): the tag starts
  // at its header there too, and a write leaves it and the audio alone.
  const mp3 = 'damaged/ape-header-size.mp3';
  const mp3Bytes = fixtureBytes(mp3);
  const mp3File = copyOf(dir, mp3);
  await addon.writeTags(mp3File, { title: 'ID3 title' });
  const mp3Written = fs.readFileSync(mp3File);
  assert.deepEqual(mp3Written.subarray(mp3Written.length - mp3Bytes.length), mp3Bytes);
  checked.push([fixture(mp3), mp3File]);

  if (usable(t, 'mutagen')) {
    // mutagen finds no APE tag after a clear, and the new title after a write.
    const script = 'import sys, json\nfrom mutagen.apev2 import APEv2, APENoHeaderError\n' +
      'out = []\nfor path in sys.argv[1:]:\n' +
      '    try:\n        out.append(str(APEv2(path)["Title"]))\n' +
      '    except APENoHeaderError:\n        out.append(None)\nprint(json.dumps(out))';
    const saved = checked.filter(([source]) => !source.endsWith('.mp3'));
    const paths = saved.flatMap(([, cleared, written]) => [cleared, written]);
    const ran = spawnSync('/usr/bin/python3', ['-c', script, ...paths], { encoding: 'utf8' });
    assert.equal(ran.status, 0, ran.stderr);
    assert.deepEqual(JSON.parse(ran.stdout), saved.flatMap(() => [null, 'New title']));
  }
  if (!usable(t, 'ffmpeg')) return;
  // ffmpeg decodes the same audio from every saved file (Monkey's Audio
  // fixtures hold filler frames, which nothing decodes: left out).
  const groups = checked.filter(([source]) => !source.endsWith('.ape'));
  const md5s = await decodedMd5s(groups.flat(), dir);
  for (const [source, ...saved] of groups) {
    assert.ok(md5s.get(source).md5, `${source} decodes`);
    for (const file of saved) assert.equal(md5s.get(file).md5, md5s.get(source).md5, file);
  }
});

// --- Musepack SV8: a stream-end packet of size 0 ------------------------------

test('Musepack SV8 whose packets leave the audio end unclear: every save refused', async (t) => {
  const relative = 'damaged/sv8-se-size-zero.mpc';
  const original = fixtureBytes(relative);
  const file = copyOf(scratchDir(t), relative);
  const text = 'Mpc: where the audio ends is unclear (packet smaller than its header), so the ' +
    'tags cannot be saved';
  assert.equal((await addon.readTags(file)).title, 'APE Title');
  assert.equal(await failure(addon.writeTags(file, { title: 'x' })), WRITE + text);
  assert.equal(await failure(addon.clearTags(file)), CLEAR + text);
  assert.equal(await failure(addon.writeCoverImageToFile(file, PNG)), COVER + WRITE + text);
  assert.deepEqual(fs.readFileSync(file), original);
  const input = Buffer.from(original);
  assert.equal(await failure(addon.writeTagsToBuffer(input, { title: 'x' })), WRITE + text);
  assert.equal(await failure(addon.clearTagsToBuffer(input)), CLEAR + text);
  assert.deepEqual(input, original);
});
