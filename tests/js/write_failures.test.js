'use strict';
// The write, clear and cover functions failing: data that is no audio we
// read, paths that cannot be opened, a read-only file. Each failure has its
// message and leaves the file or the caller's Buffer byte for byte as it was.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { runNode, jsonLines } = require('./support/child.js');
const { anotherUser, packageCopy } = require('./support/another_user.js');
const { failureOf: rejection, scratchDirs } = require('./support/scratch.js');
const { pictures } = require('./support/write_records.js');
const { TYPES, fixturesOf, firstWritable } = require('./support/write_types.js');

const OPEN = 'Failed to open file: ';
const READ_FILE = 'Failed to read file: ';
const WRITE_FILE = 'Failed to write file: ';
const WRITE = 'Failed to write audio to buffer: ';
const CLEAR = 'Failed to write audio file: ';
const COVER = 'Failed to write cover image to buffer: ';
const NOT_AUDIO = 'Failed to read audio file';

// The C library's descriptions of the error numbers met here.
const SYSTEM_TEXT = {
  ENOENT: 'No such file or directory',
  EISDIR: 'Is a directory',
  EACCES: 'Permission denied',
};
const osText = (name) => `${SYSTEM_TEXT[name]} (os error ${os.constants.errno[name]})`;

const record = { title: 'never written', allImages: [{ data: pictures.red, picType: 'Other' }] };

const scratchDir = scratchDirs('write-failures');

// The six functions over the same content, with the messages expected of
// each: [write, clear, cover] for the Buffer forms and the path forms.
async function assertAllFail(t, relative, bytes, messages) {
  const file = path.join(scratchDir(t), path.basename(relative));
  fs.writeFileSync(file, bytes);
  const input = Buffer.from(bytes);
  const picture = Buffer.from(pictures.blue);
  const calls = [
    ['writeTagsToBuffer', () => addon.writeTagsToBuffer(input, record), messages.buffer[0]],
    ['clearTagsToBuffer', () => addon.clearTagsToBuffer(input), messages.buffer[1]],
    ['writeCoverImageToBuffer', () => addon.writeCoverImageToBuffer(input, picture),
      messages.buffer[2]],
    ['writeTags', () => addon.writeTags(file, record), messages.file[0]],
    ['clearTags', () => addon.clearTags(file), messages.file[1]],
    ['writeCoverImageToFile', () => addon.writeCoverImageToFile(file, picture), messages.file[2]],
  ];
  for (const [name, call, message] of calls) {
    assert.deepStrictEqual(await rejection(call()), { code: 'GenericFailure', message },
      `${relative}: ${name}`);
  }
  assert.ok(input.equals(bytes), `${relative}: the Buffer is unchanged`);
  assert.ok(picture.equals(pictures.blue), `${relative}: the picture Buffer is unchanged`);
  assert.ok(fs.readFileSync(file).equals(bytes), `${relative}: the file is unchanged`);
  assert.ok(record.allImages[0].data.equals(pictures.red), 'the record is unchanged');
}

test('data that is no audio we read: text, an empty MP3, and the damaged fixtures', async (t) => {
  const notAudio = { buffer: [NOT_AUDIO, NOT_AUDIO, COVER + NOT_AUDIO],
    file: [NOT_AUDIO, NOT_AUDIO, COVER + NOT_AUDIO] };
  const unreadable = [];
  for (const type of TYPES) {
    for (const relative of fixturesOf(type)) {
      if ((await rejection(addon.readTags(fixture(relative)))).message === NOT_AUDIO) {
        unreadable.push(relative);
      }
    }
  }
  // Damaged on purpose, named so: every one must be among them.
  for (const type of TYPES) {
    for (const relative of fixturesOf(type).filter((name) => /-fails\./.test(name))) {
      assert.ok(unreadable.includes(relative), `${relative} reads`);
    }
  }
  for (const relative of ['misc/text.txt', 'misc/empty.mp3', ...unreadable]) {
    await assertAllFail(t, relative, fixtureBytes(relative), notAudio);
  }
});

test('paths that cannot be opened: missing, a directory', async (t) => {
  const dir = scratchDir(t);
  const missing = path.join(dir, 'missing.flac');
  const directory = path.join(dir, 'a-directory.flac');
  fs.mkdirSync(directory);
  const cases = [
    // Opened for reading first: the missing file fails there.
    [missing, [OPEN + osText('ENOENT'), OPEN + osText('ENOENT'), READ_FILE + osText('ENOENT')]],
    // A directory opens for reading; the second open, for writing, fails,
    // and the cover write fails at its first read, before that open.
    [directory, [OPEN + osText('EISDIR'), OPEN + osText('EISDIR'), READ_FILE + osText('EISDIR')]],
  ];
  for (const [target, [write, clear, cover]] of cases) {
    assert.deepStrictEqual(await rejection(addon.writeTags(target, record)),
      { code: 'GenericFailure', message: write }, `writeTags ${target}`);
    assert.deepStrictEqual(await rejection(addon.clearTags(target)),
      { code: 'GenericFailure', message: clear }, `clearTags ${target}`);
    assert.deepStrictEqual(await rejection(addon.writeCoverImageToFile(target, pictures.red)),
      { code: 'GenericFailure', message: cover }, `writeCoverImageToFile ${target}`);
  }
  assert.equal(fs.existsSync(missing), false, 'nothing creates the missing file');
  assert.deepStrictEqual(fs.readdirSync(directory), [], 'the directory is left empty');
});

test('a read-only file: the write open fails, after the parse for a cover', async (t) => {
  // Root may write any file: this runs as another user then, from a copy
  // of the package that user may read.
  const user = anotherUser();
  if (user.problem !== null) {
    if (process.env.CI) assert.fail(user.problem);
    t.skip(user.problem);
    return;
  }
  const dir = scratchDir(t);
  fs.chmodSync(dir, 0o755);
  const copy = packageCopy(path.join(dir, 'package'));
  // One untouched fixture of each built type, and text.
  const cases = [];
  for (const type of TYPES) {
    cases.push([await firstWritable(type), OPEN + osText('EACCES'), WRITE_FILE + osText('EACCES')]);
  }
  cases.push(['misc/text.txt', OPEN + osText('EACCES'), COVER + NOT_AUDIO]);
  const files = cases.map(([relative], i) => {
    const file = path.join(dir, `${i}-${path.basename(relative)}`);
    fs.copyFileSync(fixture(relative), file);
    fs.chmodSync(file, 0o444);
    return file;
  });

  const script = `
    const files = ${JSON.stringify(files)};
    const picture = Buffer.from(${JSON.stringify(pictures.red.toString('base64'))}, 'base64');
    const message = (promise) => promise.then(() => 'no failure', (error) => error.message);
    (async () => {
      for (const file of files) {
        console.log(JSON.stringify([
          await message(addon.writeTags(file, { title: 'x' })),
          await message(addon.clearTags(file)),
          await message(addon.writeCoverImageToFile(file, picture)),
        ]));
      }
    })();`;
  const child = await runNode(script, { wrapper: user.command, addonModule: copy.addonModule,
    env: copy.env, cwd: dir });
  assert.equal(child.code, 0, child.stderr);
  const lines = jsonLines(child.stdout);
  cases.forEach(([relative, open, cover], i) => {
    assert.deepStrictEqual(lines[i], [open, open, cover], relative);
    assert.ok(fs.readFileSync(files[i]).equals(fixtureBytes(relative)), `${relative} unchanged`);
  });
});
