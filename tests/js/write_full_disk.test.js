'use strict';
// Writes that grow a file on a file system with no space left: the space is
// reserved before any byte moves, so each fails with the operation's prefix
// and the system's "No space left on device", and the file keeps its old
// bytes and length. A write that does not grow the file needs no space.
//
// The file system is TAGSMITH_TEST_FULL_FS, a directory on a small file
// system of its own that this test fills (.ci/run mounts a tmpfs there).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { copyOf, failureMessage: failure } = require('./support/scratch.js');
const { TYPES, firstWritable } = require('./support/write_types.js');

const NO_SPACE = `No space left on device (os error ${os.constants.errno.ENOSPC})`;
const WRITE = 'Failed to write audio to buffer: ';
const CLEAR = 'Failed to write audio file: ';
const WRITE_FILE = 'Failed to write file: ';

// Far more than a page of slack at the end of a file: a tag that grows by
// this much needs blocks the file system does not have. A picture of bytes of
// no known type, the same on every run, and a title for the tags that store
// no pictures.
const GROWTH = 256 * 1024;
const bigPicture = Buffer.alloc(GROWTH);
for (let i = 0, x = 1; i < bigPicture.length; ++i) {
  x = (x * 1103515245 + 12345) >>> 0;
  bigPicture[i] = x >>> 24;
}
const bigTitle = 'grown '.repeat(GROWTH / 6);

// Fills the file system that holds `dir` until a write fails for want of
// space; gives the filler's path.
function fill(dir) {
  const filler = path.join(dir, 'filler');
  const fd = fs.openSync(filler, 'w');
  try {
    for (const size of [1 << 20, 1 << 16, 1 << 12, 1]) {
      const chunk = Buffer.alloc(size, 0xaa);
      for (;;) {
        try {
          fs.writeSync(fd, chunk);
        } catch (error) {
          if (error.code !== 'ENOSPC') throw error;
          break;
        }
      }
    }
  } finally {
    fs.closeSync(fd);
  }
  return filler;
}

test('writes that grow a file on a full file system fail and keep the old bytes', async (t) => {
  const root = process.env.TAGSMITH_TEST_FULL_FS;
  if (!root) {
    const why = 'TAGSMITH_TEST_FULL_FS names no small file system to fill (.ci/run mounts one)';
    if (process.env.CI) assert.fail(why);
    t.skip(why);
    return;
  }
  const dir = fs.mkdtempSync(path.join(root, 'full-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));

  for (const type of TYPES) {
    await t.test(type.name, async () => {
      const relative = await firstWritable(type);
      const bytes = fixtureBytes(relative);
      const record = { title: bigTitle, allImages: [{ data: bigPicture, picType: 'CoverBack' }] };
      const file = copyOf(dir, relative);
      // What each call makes of the file, as its Buffer form shows.
      const calls = [
        ['writeTags', () => addon.writeTags(file, record), WRITE,
          await addon.writeTagsToBuffer(bytes, record)],
        ['writeCoverImageToFile', () => addon.writeCoverImageToFile(file, bigPicture), WRITE_FILE,
          await addon.writeCoverImageToBuffer(bytes, bigPicture)],
        ['clearTags', () => addon.clearTags(file), CLEAR, await addon.clearTagsToBuffer(bytes)],
      ];
      assert.ok(calls[0][3].length > bytes.length + GROWTH / 2, `${relative}: the write grows`);
      const filler = fill(dir);
      try {
        // A call that grows the file fails for want of space, before it has
        // changed anything; one that does not grow it (a clear, a cover
        // where the tag stores no pictures) needs no space and goes through.
        // The failing ones go first, while the file still holds the fixture.
        const growing = calls.filter(([, , , result]) => result.length > bytes.length);
        const others = calls.filter(([, , , result]) => result.length <= bytes.length);
        for (const [name, call, prefix] of growing) {
          assert.equal(await failure(call()), prefix + NO_SPACE, `${relative}: ${name}`);
          assert.ok(fs.readFileSync(file).equals(bytes), `${relative}: ${name} kept the old bytes`);
        }
        for (const [name, call, , result] of others) {
          fs.writeFileSync(file, bytes);
          await call();
          assert.ok(fs.readFileSync(file).equals(result),
            `${relative}: ${name}, which does not grow the file, needs no space`);
        }
      } finally {
        fs.rmSync(filler);
      }
    });
  }
});
