'use strict';
// The exports object: its keys and their order, the picture-type
// enumeration, and the promise that every function returns.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { addon, root } = require('./support/addon.js');

const FUNCTION_NAMES = [
  'readTags',
  'readTagsFromBuffer',
  'writeTags',
  'writeTagsToBuffer',
  'clearTags',
  'clearTagsToBuffer',
  'readCoverImageFromBuffer',
  'writeCoverImageToBuffer',
  'readCoverImageFromFile',
  'writeCoverImageToFile',
];

const PICTURE_TYPES = [
  'Icon',
  'OtherIcon',
  'CoverFront',
  'CoverBack',
  'Leaflet',
  'Media',
  'LeadArtist',
  'Artist',
  'Conductor',
  'Band',
  'Composer',
  'Lyricist',
  'RecordingLocation',
  'DuringRecording',
  'DuringPerformance',
  'ScreenCapture',
  'BrightFish',
  'Illustration',
  'BandLogo',
  'PublisherLogo',
  'Other',
];

test('the exports are the enumeration and the ten functions, in table order', () => {
  assert.deepEqual(Object.keys(addon), ['AudioImageType', ...FUNCTION_NAMES]);
  for (const name of FUNCTION_NAMES) {
    assert.equal(typeof addon[name], 'function', name);
    assert.equal(addon[name].name, name);
  }
});

test(
  'the package entry is the add-on exports object itself',
  { skip: process.env.TAGSMITH_TEST_ADDON ? 'testing a build from another directory' : false },
  () => {
    assert.equal(require(path.join(root, 'index.js')), addon);
  },
);

test('AudioImageType is a plain object whose 21 keys, in order, hold their own names', () => {
  const types = addon.AudioImageType;
  assert.equal(Object.getPrototypeOf(types), Object.prototype);
  assert.deepEqual(Object.keys(types), PICTURE_TYPES);
  for (const [key, value] of Object.entries(types)) assert.equal(value, key);
  assert.equal(Object.isFrozen(types), false);
  assert.deepEqual(Object.getOwnPropertyDescriptor(types, 'CoverFront'), {
    value: 'CoverFront',
    writable: true,
    enumerable: true,
    configurable: true,
  });
});

test('every function returns a promise at once, also with extra arguments', async () => {
  const audio = Buffer.alloc(0);
  const calls = {
    readTags: ['/nonexistent/file.mp3', 'extra'],
    readTagsFromBuffer: [audio, 1, 2],
    writeTags: ['/nonexistent/file.mp3', {}],
    writeTagsToBuffer: [audio, {}],
    clearTags: ['/nonexistent/file.mp3'],
    clearTagsToBuffer: [audio],
    readCoverImageFromBuffer: [audio],
    writeCoverImageToBuffer: [audio, Buffer.from([0xff, 0xd8])],
    readCoverImageFromFile: ['/nonexistent/file.mp3'],
    writeCoverImageToFile: ['/nonexistent/file.mp3', Buffer.alloc(0)],
  };
  assert.deepEqual(Object.keys(calls).sort(), [...FUNCTION_NAMES].sort());
  const promises = Object.entries(calls).map(([name, args]) => {
    const promise = addon[name](...args);
    assert.ok(promise instanceof Promise, name);
    return promise.then(
      () => assert.fail(`${name} fulfilled`),
      (error) => assert.equal(error.code, 'GenericFailure', name),
    );
  });
  await Promise.all(promises);
});
