'use strict';
// Failures of the work itself reject the promise with code GenericFailure
// and one of the operation messages; the caller's files and Buffers stay as
// they were.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon } = require('./support/addon.js');

// The C library's descriptions of the error numbers these cases meet.
const SYSTEM_TEXT = { 2: 'No such file or directory', 21: 'Is a directory' };
const osError = (number) => `${SYSTEM_TEXT[number]} (os error ${number})`;
const NUL = 'file name contained an unexpected NUL byte';
const NOT_AUDIO = 'Failed to read audio file';
const COVER_PREFIX = 'Failed to write cover image to buffer: ';

const picture = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]);

function scratchDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-rejections-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

async function assertRejectsWith(promise, message, label) {
  await assert.rejects(promise, (error) => {
    assert.ok(error instanceof Error, label);
    assert.deepEqual({ code: error.code, message: error.message },
      { code: 'GenericFailure', message }, label);
    return true;
  });
}

test('a path that does not exist', async (t) => {
  const missing = path.join(scratchDir(t), 'missing.mp3');
  const cases = [
    ['readTags', [missing], 'Failed to open file: ' + osError(2)],
    ['writeTags', [missing, { title: 'x' }], 'Failed to open file: ' + osError(2)],
    ['clearTags', [missing], 'Failed to open file: ' + osError(2)],
    ['readCoverImageFromFile', [missing], 'Failed to read file: ' + osError(2)],
    ['writeCoverImageToFile', [missing, picture], 'Failed to read file: ' + osError(2)],
  ];
  for (const [name, args, message] of cases) {
    await assertRejectsWith(addon[name](...args), message, name);
  }
  assert.equal(fs.existsSync(missing), false, 'nothing creates the missing file');
});

test('a path holding a NUL character never reaches the system', async (t) => {
  // The part before the NUL names a real audio-less file: a C string would
  // silently open it and fail differently.
  const dir = scratchDir(t);
  const shorter = path.join(dir, 'song');
  fs.writeFileSync(shorter, 'text');
  const withNul = shorter + '\0.mp3';
  const cases = [
    ['readTags', [withNul], 'Failed to open file: ' + NUL],
    ['writeTags', [withNul, {}], 'Failed to open file: ' + NUL],
    ['clearTags', [withNul], 'Failed to open file: ' + NUL],
    ['readCoverImageFromFile', [withNul], 'Failed to read file: ' + NUL],
    ['writeCoverImageToFile', [withNul, picture], 'Failed to read file: ' + NUL],
  ];
  for (const [name, args, message] of cases) {
    await assertRejectsWith(addon[name](...args), message, name);
  }
  assert.equal(fs.readFileSync(shorter, 'utf8'), 'text');
});

test('a directory opens but cannot be read as audio', async (t) => {
  const dir = scratchDir(t);
  const cases = [
    ['readTags', [dir], 'Failed to guess file type'],
    ['readCoverImageFromFile', [dir], 'Failed to read file: ' + osError(21)],
    ['writeCoverImageToFile', [dir, picture], 'Failed to read file: ' + osError(21)],
    // The second handle of the in-place writes asks for writing.
    ['writeTags', [dir, {}], 'Failed to open file: ' + osError(21)],
    ['clearTags', [dir], 'Failed to open file: ' + osError(21)],
  ];
  for (const [name, args, message] of cases) {
    await assertRejectsWith(addon[name](...args), message, name);
  }
});

test('bytes that are no audio file, from a Buffer or a file', async (t) => {
  const dir = scratchDir(t);
  const sources = {
    empty: Buffer.alloc(0),
    text: Buffer.from('These are the liner notes, not an audio file.\n'),
    'almost an ID3v2 tag': Buffer.from('ID3\x04\x00\x00\x00\x00\x00\x05ab', 'latin1'),
  };
  for (const [what, bytes] of Object.entries(sources)) {
    const file = path.join(dir, `${what}.mp3`);
    fs.writeFileSync(file, bytes);
    const before = fs.statSync(file);
    const caller = Buffer.from(bytes);
    const cases = [
      ['readTags', [file], NOT_AUDIO],
      ['writeTags', [file, { title: 'New' }], NOT_AUDIO],
      ['clearTags', [file], NOT_AUDIO],
      ['readCoverImageFromFile', [file], NOT_AUDIO],
      ['writeCoverImageToFile', [file, picture], COVER_PREFIX + NOT_AUDIO],
      ['readTagsFromBuffer', [caller], NOT_AUDIO],
      ['writeTagsToBuffer', [caller, { title: 'New', image: { data: picture, picType: 'Other' } }],
        NOT_AUDIO],
      ['clearTagsToBuffer', [caller], NOT_AUDIO],
      ['readCoverImageFromBuffer', [caller], NOT_AUDIO],
      ['writeCoverImageToBuffer', [caller, picture], COVER_PREFIX + NOT_AUDIO],
    ];
    for (const [name, args, message] of cases) {
      await assertRejectsWith(addon[name](...args), message, `${name} on ${what}`);
    }
    assert.deepEqual(caller, bytes, `the caller's Buffer (${what}) is unchanged`);
    assert.deepEqual(fs.readFileSync(file), bytes, `the file (${what}) is unchanged`);
    assert.equal(fs.statSync(file).mtimeMs, before.mtimeMs, `the file (${what}) was not rewritten`);
  }
});

test('many calls on the same Buffer at once each settle with their own outcome', async () => {
  const shared = Buffer.from('shared, not audio');
  const names = ['readTagsFromBuffer', 'clearTagsToBuffer', 'readCoverImageFromBuffer'];
  const outcomes = await Promise.allSettled(
    Array.from({ length: 300 }, (_, i) => addon[names[i % names.length]](shared)),
  );
  for (const outcome of outcomes) {
    assert.equal(outcome.status, 'rejected');
    assert.equal(outcome.reason.message, NOT_AUDIO);
  }
});

// Every status name an error's code may hold (index.d.ts TagsmithErrorCode).
const STATUS_NAMES = new Set(['Ok', 'InvalidArg', 'ObjectExpected', 'StringExpected',
  'NameExpected', 'FunctionExpected', 'NumberExpected', 'BooleanExpected', 'ArrayExpected',
  'GenericFailure', 'PendingException', 'Cancelled', 'EscapeCalledTwice', 'HandleScopeMismatch',
  'CallbackScopeMismatch', 'QueueFull', 'Closing', 'BigintExpected', 'DateExpected',
  'ArrayBufferExpected', 'DetachableArraybufferExpected', 'WouldDeadlock',
  'NoExternalBuffersAllowed', 'Unknown']);

test('every error of every function, thrown or rejected, carries a status name as code',
  async (t) => {
    const { fixture, fixtureBytes } = require('./support/addon.js');
    const dir = scratchDir(t);
    const audioFile = path.join(dir, 'audio.mp3');
    const textFile = path.join(dir, 'text.mp3');
    const damagedFile = path.join(dir, 'damaged.mp3');
    const refusedFile = path.join(dir, 'refused.mpc');
    const audio = fixtureBytes('mp3/id3v1-only.mp3');
    const damaged = fixtureBytes('mp3/junk-beyond-limit-fails.mp3');
    // A save of it is refused: where its audio ends is unclear.
    fs.copyFileSync(fixture('damaged/sv8-se-size-zero.mpc'), refusedFile);
    fs.writeFileSync(textFile, 'notes');
    fs.writeFileSync(damagedFile, damaged);
    // Reset before every call, so that each path call meets the same file.
    const resetAudio = () => fs.writeFileSync(audioFile, audio);

    // Values that no argument accepts, and those that only some accept.
    const anyValues = [undefined, null, 0, -1, NaN, true, '', 'a\0b', Symbol('s'), 10n, {}, [],
      function named() {}, new ArrayBuffer(2), new Uint8Array(2), Object.create(null),
      new Proxy({}, {})];
    const paths = [...anyValues, path.join(dir, 'missing.mp3'), dir, textFile, damagedFile,
      refusedFile, audioFile + '\0.mp3', Buffer.from(audioFile)];
    const buffers = [...anyValues, Buffer.alloc(0), Buffer.from('not audio'), damaged,
      fixtureBytes('damaged/sv8-se-size-zero.mpc')];
    const records = [...anyValues, { year: -1 }, { year: 1.5 }, { year: '2024' }, { track: 5 },
      { disc: '1/2' },
      { track: { no: NaN } }, { title: 'a\0b' }, { artists: ['\0'] }, { image: 5 },
      { image: {} }, { image: { data: 'x', picType: 'CoverFront' } },
      { image: { data: audio, picType: 'Front' } }, { allImages: [5] }, { allImages: {} },
      { title: 'fine' }];
    const pictures = [...anyValues, Buffer.alloc(0), Buffer.from('no picture')];
    const valid = { path: audioFile, buffer: audio, record: { title: 'x' }, picture: audio };
    const kinds = { path: paths, buffer: buffers, record: records, picture: pictures };
    const signatures = {
      readTags: ['path'],
      readTagsFromBuffer: ['buffer'],
      writeTags: ['path', 'record'],
      writeTagsToBuffer: ['buffer', 'record'],
      clearTags: ['path'],
      clearTagsToBuffer: ['buffer'],
      readCoverImageFromFile: ['path'],
      readCoverImageFromBuffer: ['buffer'],
      writeCoverImageToFile: ['path', 'picture'],
      writeCoverImageToBuffer: ['buffer', 'picture'],
    };
    assert.deepEqual(Object.keys(signatures).sort(),
      Object.keys(addon).filter((key) => typeof addon[key] === 'function').sort());

    const seen = { thrown: new Set(), rejected: new Set() };
    for (const [name, kindsOf] of Object.entries(signatures)) {
      for (const [position, kind] of kindsOf.entries()) {
        for (const [index, value] of kinds[kind].entries()) {
          const args = kindsOf.map((other, i) => (i === position ? value : valid[other]));
          const label = `${name}: ${kind} #${index}`;
          resetAudio();
          let promise;
          try {
            promise = addon[name](...args);
          } catch (error) {
            assert.ok(error instanceof Error, label);
            assert.equal(typeof error.code, 'string', `${label}: ${error.message}`);
            assert.ok(STATUS_NAMES.has(error.code), `${label}: ${error.code}`);
            seen.thrown.add(error.code);
            continue;
          }
          assert.ok(promise instanceof Promise, label);
          try {
            await promise;
          } catch (error) {
            assert.ok(error instanceof Error, label);
            assert.equal(typeof error.code, 'string', `${label}: ${error.message}`);
            assert.ok(STATUS_NAMES.has(error.code), `${label}: ${error.code}`);
            seen.rejected.add(error.code);
          }
        }
      }
    }
    // Both channels were met, with the codes of the argument failures and
    // the operations' own code.
    assert.deepEqual([...seen.rejected], ['GenericFailure']);
    for (const code of ['StringExpected', 'InvalidArg', 'ObjectExpected', 'NumberExpected']) {
      assert.ok(seen.thrown.has(code), `some call throws ${code}`);
    }
  });
