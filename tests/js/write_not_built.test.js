'use strict';
// The types whose writing is not built yet (every type missing from BUILT in
// support/write_types.js): each write, clear and cover function reads the
// file, then fails naming the file type, and leaves the file or the caller's
// Buffer exactly as it was.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture, fixtureBytes } = require('./support/addon.js');
const { REFUSED, fixturesOf, unbuiltTypes } = require('./support/write_types.js');
const { pictures } = require('./support/write_records.js');

const WRITE = 'Failed to write audio to buffer: ';
const CLEAR = 'Failed to write audio file: ';
const COVER = 'Failed to write cover image to buffer: ';

const PRIMARY_MISSING = 'Failed to get primary tag after been added';

// The record read, or null when the add-on cannot read the fixture.
async function readRecord(relative) {
  try {
    return await addon.readTags(fixture(relative));
  } catch {
    return null;
  }
}

const types = unbuiltTypes();
if (types.length === 0) {
  test('every file type writes', (t) => t.skip('no type is left without writing'));
}

for (const type of types) {
  test(`${type.name}: writing is not built, and fails without changing anything`, async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-not-built-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    // The container's save not built yet, or its tag format's render.
    const notBuilt = [`${type.name}: writing tags is not supported yet`,
      'this tag format cannot be written yet'];
    for (const relative of fixturesOf(type)) {
      const record = await readRecord(relative);
      if (record === null) continue;  // write_failures covers these
      const reasons = REFUSED.has(relative) ? [REFUSED.get(relative)] : notBuilt;
      // A file without a primary tag of a format whose empty tag cannot be
      // made yet fails a write before the save, at the primary tag.
      const untagged = Object.keys(record).length === 0;
      const failures = (prefix) => reasons.map((reason) => prefix + reason);
      const missing = (outer) => (untagged ? [outer + PRIMARY_MISSING] : []);
      const bytes = fixtureBytes(relative);
      const before = Buffer.from(bytes);
      const file = path.join(dir, path.basename(relative));
      fs.copyFileSync(fixture(relative), file);
      const calls = [
        [() => addon.writeTagsToBuffer(bytes, { title: 'x' }),
          [...failures(WRITE), ...missing('')]],
        [() => addon.clearTagsToBuffer(bytes), failures(CLEAR)],
        [() => addon.writeCoverImageToBuffer(bytes, pictures.red),
          [...failures(COVER + WRITE), ...missing(COVER)]],
        [() => addon.writeTags(file, { title: 'x' }), [...failures(WRITE), ...missing('')]],
        [() => addon.clearTags(file), failures(CLEAR)],
        [() => addon.writeCoverImageToFile(file, pictures.red),
          [...failures(COVER + WRITE), ...missing(COVER)]],
      ];
      for (const [call, messages] of calls) {
        await assert.rejects(call(), (error) => {
          assert.equal(error.code, 'GenericFailure', relative);
          assert.ok(messages.includes(error.message), `${relative}: ${error.message}`);
          return true;
        });
      }
      assert.deepStrictEqual(bytes, before, `${relative}: the Buffer is unchanged`);
      assert.deepStrictEqual(fs.readFileSync(file), before, `${relative}: the file is unchanged`);
    }
  });
}
