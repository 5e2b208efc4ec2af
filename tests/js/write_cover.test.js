'use strict';
// writeCoverImageToFile and writeCoverImageToBuffer over every fixture of
// every type whose writing is built: the picture becomes the only front
// cover (its MIME type from its bytes, else JPEG), the other pictures stay
// after it, a second cover replaces the first, and the tools agree.

const test = require('node:test');
const { addon } = require('./support/addon.js');
const { pictures, image, expectedAfterWrite } = require('./support/write_records.js');
const { proveWrites } = require('./support/write_harness.js');

const COVER = 'Failed to write cover image to buffer: ';
const WRITE = 'Failed to write audio to buffer: ';

const coverTags = (data) => ({ image: image(data, 'CoverFront') });

const single = [
  ['a PNG cover', pictures.red],
  ['a JPEG cover', pictures.blue],
  ['bytes of no known picture type', pictures.unknown],
].map(([name, data]) => ({
  name,
  tags: coverTags(data),
  run: {
    buffer: (bytes) => addon.writeCoverImageToBuffer(bytes, data),
    file: (file) => addon.writeCoverImageToFile(file, data),
  },
  expect: (before, type) => expectedAfterWrite(before, coverTags(data), type.pictures),
  refusal: COVER + WRITE,
}));

const twice = {
  name: 'a second cover write replaces the first',
  tags: coverTags(pictures.yellow),
  run: {
    buffer: async (bytes) => addon.writeCoverImageToBuffer(
      await addon.writeCoverImageToBuffer(bytes, pictures.green), pictures.yellow),
    file: async (file) => {
      await addon.writeCoverImageToFile(file, pictures.green);
      await addon.writeCoverImageToFile(file, pictures.yellow);
    },
  },
  expect: (before, type) => expectedAfterWrite(
    expectedAfterWrite(before, coverTags(pictures.green), type.pictures),
    coverTags(pictures.yellow), type.pictures),
  refusal: COVER + WRITE,
};

test('writing a cover into every fixture', (t) => proveWrites(t, [...single, twice]));
