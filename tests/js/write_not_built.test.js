'use strict';
// Tag writing is not built yet: every write and clear function reads the
// file, then fails naming the file type, and leaves the file or the caller's
// Buffer exactly as it was.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');

const cases = [
  ['mp3/v24-full.mp3', 'Mpeg'],
];

const WRITE = 'Failed to write audio to buffer: ';
const CLEAR = 'Failed to write audio file: ';
const COVER = 'Failed to write cover image to buffer: ';
const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

for (const [relative, typeName] of cases) {
  const unsupported = `${typeName}: writing tags is not supported yet`;

  test(`${relative}: the buffer forms fail and leave the Buffer alone`, async () => {
    const bytes = fixtureBytes(relative);
    const before = Buffer.from(bytes);
    const calls = [
      [() => addon.writeTagsToBuffer(bytes, { title: 'x' }), WRITE + unsupported],
      [() => addon.clearTagsToBuffer(bytes), CLEAR + unsupported],
      [() => addon.writeCoverImageToBuffer(bytes, picture), COVER + WRITE + unsupported],
    ];
    for (const [call, message] of calls) {
      await assert.rejects(call(), { code: 'GenericFailure', message });
    }
    assert.deepStrictEqual(bytes, before);
  });

  test(`${relative}: the path forms fail and leave the file alone`, async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-write-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const file = path.join(dir, path.basename(relative));
    fs.copyFileSync(fixture(relative), file);
    const before = fs.readFileSync(file);
    const calls = [
      [() => addon.writeTags(file, { title: 'x' }), WRITE + unsupported],
      [() => addon.clearTags(file), CLEAR + unsupported],
      [() => addon.writeCoverImageToFile(file, picture), COVER + WRITE + unsupported],
    ];
    for (const [call, message] of calls) {
      await assert.rejects(call(), { code: 'GenericFailure', message });
    }
    assert.deepStrictEqual(fs.readFileSync(file), before);
  });
}
