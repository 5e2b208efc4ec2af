'use strict';
// clearTags and clearTagsToBuffer over every fixture of every type whose
// writing is built: the primary tag is gone or empty for us, mutagen and
// exiftool, the other tags and the audio stay as they were, and the two
// forms give the same bytes.

const test = require('node:test');
const { addon } = require('./support/addon.js');
const { proveWrites } = require('./support/write_harness.js');

const cases = [{
  name: 'clear',
  tags: null,
  run: {
    buffer: (bytes) => addon.clearTagsToBuffer(bytes),
    file: (file) => addon.clearTags(file),
  },
  expect: () => ({}),
  refusal: 'Failed to write audio file: ',
  probe: true,
}];

test('clearing every fixture', (t) => proveWrites(t, cases));
