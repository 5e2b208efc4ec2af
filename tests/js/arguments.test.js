'use strict';
// Badly shaped arguments make a call throw synchronously, with the status
// name as `code` and an exact message; no promise is returned, and no
// Buffer reference taken before the failure is left behind.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon } = require('./support/addon.js');
const { runNode, jsonLines } = require('./support/child.js');

const shown = (value) => `Failed to convert JavaScript value \`${value}\` into a text string`;
const notUint32 = (type) =>
  `Failed to convert JavaScript value of type ${type} into native type uint32_t`;
const noReference = 'Failed to create reference from Buffer';
const notABuffer = 'Failed to get Buffer pointer and length';
const noVariant = (value) =>
  `value \`${value}\` does not match any variant of enum \`ApiAudioImageType\``;
const onTags = (field) => ` on ApiAudioTags.${field}`;

const audio = Buffer.from('not audio');
const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47]);
const cover = { data: picture, picType: 'CoverFront' };

function named() {}

// [description, function, arguments, code, message]
const PATH_CASES = [
  ['no argument', 'readTags', [], 'StringExpected', shown('Undefined')],
  ['a number', 'readTags', [42], 'StringExpected', shown('42')],
  ['NaN', 'readCoverImageFromFile', [NaN], 'StringExpected', shown('NaN')],
  ['a boolean', 'clearTags', [false], 'StringExpected', shown('false')],
  ['null', 'writeTags', [null, {}], 'StringExpected', shown('Null')],
  ['a symbol', 'writeCoverImageToFile', [Symbol('s'), picture], 'StringExpected', shown('Symbol')],
  ['a bigint', 'readTags', [10n], 'StringExpected', shown('Unknown')],
  ['an object', 'readTags', [{ a: [1, 'x'] }], 'StringExpected', shown('Object {"a":[1,"x"]}')],
  ['an array', 'clearTags', [['a.mp3']], 'StringExpected', shown('Object ["a.mp3"]')],
  ['a Buffer', 'readTags', [Buffer.from('ab')], 'StringExpected',
    shown('Object {"type":"Buffer","data":[97,98]}')],
  ['an object JSON cannot show', 'readTags', [{ big: 1n }], 'StringExpected', shown('Object')],
  ['a named function', 'readTags', [named], 'StringExpected', shown('function named(..) ')],
  ['an anonymous function', 'readTags', [(() => () => 0)()], 'StringExpected',
    shown('function anonymous(..) ')],
];

const BUFFER_CASES = [
  ['no argument', 'readTagsFromBuffer', [], 'InvalidArg', noReference],
  ['null', 'clearTagsToBuffer', [null], 'InvalidArg', noReference],
  ['a string', 'readTagsFromBuffer', ['audio'], 'InvalidArg', noReference],
  ['a number', 'readCoverImageFromBuffer', [7], 'InvalidArg', noReference],
  ['a plain object', 'readTagsFromBuffer', [{}], 'InvalidArg', notABuffer],
  ['an ArrayBuffer', 'clearTagsToBuffer', [new ArrayBuffer(4)], 'InvalidArg', notABuffer],
  ['a symbol', 'writeTagsToBuffer', [Symbol('s'), {}], 'InvalidArg', notABuffer],
  ['a string as picture', 'writeCoverImageToBuffer', [audio, 'jpeg'], 'InvalidArg', noReference],
  ['no picture', 'writeCoverImageToFile', ['/x.mp3'], 'InvalidArg', noReference],
  ['an object as picture', 'writeCoverImageToBuffer', [audio, { data: picture }], 'InvalidArg',
    notABuffer],
];

// The tags argument, given to writeTagsToBuffer and writeTags alike.
const TAGS_CASES = [
  ['title null', { title: null }, 'StringExpected', shown('Null') + onTags('title')],
  ['only the first bad field is reported', { title: 1, artists: 1 }, 'StringExpected',
    shown('1') + onTags('title')],
  ['artists a string', { artists: 'A, B' }, 'InvalidArg',
    'Given napi value is not an array' + onTags('artists')],
  ['artists with a number', { artists: ['A', 2] }, 'StringExpected',
    shown('2') + onTags('artists')],
  ['albumArtists with null', { albumArtists: [null] }, 'StringExpected',
    shown('Null') + onTags('albumArtists')],
  ['album an object', { album: { name: 'x' } }, 'StringExpected',
    shown('Object {"name":"x"}') + onTags('album')],
  ['year a string', { year: '2024' }, 'NumberExpected', notUint32('String') + onTags('year')],
  ['year null', { year: null }, 'NumberExpected', notUint32('Null') + onTags('year')],
  ['genre a number', { genre: 17 }, 'StringExpected', shown('17') + onTags('genre')],
  ['comment a function', { comment: named }, 'StringExpected',
    shown('function named(..) ') + onTags('comment')],
  ['track.no a string', { track: { no: 'x' } }, 'NumberExpected',
    notUint32('String') + ' on ApiPosition.no' + onTags('track')],
  ['disc.of a boolean', { disc: { no: 1, of: true } }, 'NumberExpected',
    notUint32('Boolean') + ' on ApiPosition.of' + onTags('disc')],
  ['image without data', { image: { picType: 'CoverFront' } }, 'InvalidArg',
    'Missing field `data`' + onTags('image')],
  ['image without picType', { image: { data: picture } }, 'InvalidArg',
    'Missing field `picType`' + onTags('image')],
  ['image without both: data wins', { image: {} }, 'InvalidArg',
    'Missing field `data`' + onTags('image')],
  ['image.data a string', { image: { data: 'png', picType: 'CoverFront' } }, 'InvalidArg',
    noReference + ' on ApiImage.data' + onTags('image')],
  ['image.data an object', { image: { data: {}, picType: 'CoverFront' } }, 'InvalidArg',
    notABuffer + ' on ApiImage.data' + onTags('image')],
  ['picType Front', { image: { data: picture, picType: 'Front' } }, 'InvalidArg',
    noVariant('Front') + ' on ApiImage.picType' + onTags('image')],
  ['picType lower case', { image: { data: picture, picType: 'coverFront' } }, 'InvalidArg',
    noVariant('coverFront') + ' on ApiImage.picType' + onTags('image')],
  ['picType with a leading space', { image: { data: picture, picType: ' CoverFront' } },
    'InvalidArg', noVariant(' CoverFront') + ' on ApiImage.picType' + onTags('image')],
  ['picType a number', { image: { data: picture, picType: 3 } }, 'StringExpected',
    'Failed to convert napi value into enum `ApiAudioImageType`. StringExpected, ' + shown('3') +
      ' on ApiImage.picType' + onTags('image')],
  ['picType is checked before mimeType',
    { image: { data: picture, picType: 'Front', mimeType: 1 } }, 'InvalidArg', noVariant('Front') + ' on ApiImage.picType' + onTags('image')],
  ['mimeType null', { image: { ...cover, mimeType: null } }, 'StringExpected',
    shown('Null') + ' on ApiImage.mimeType' + onTags('image')],
  ['description a number', { image: { ...cover, description: 5 } }, 'StringExpected',
    shown('5') + ' on ApiImage.description' + onTags('image')],
  ['allImages an object', { allImages: { 0: cover } }, 'InvalidArg',
    'Given napi value is not an array' + onTags('allImages')],
  ['allImages with a bad second picture',
    { allImages: [cover, { data: picture, picType: 'Front' }] }, 'InvalidArg', noVariant('Front') + ' on ApiImage.picType' + onTags('allImages')],
  ['allImages with a picture missing data', { allImages: [{ picType: 'Other' }] }, 'InvalidArg',
    'Missing field `data`' + onTags('allImages')],
];

function assertThrowsExactly(call, code, message, label) {
  assert.throws(call, (error) => {
    assert.ok(error instanceof Error, label);
    assert.deepEqual({ code: error.code, message: error.message }, { code, message }, label);
    return true;
  });
}

test('a path that is not a string throws with the value shown', () => {
  for (const [what, name, args, code, message] of PATH_CASES) {
    assertThrowsExactly(() => addon[name](...args), code, message, `${name}: ${what}`);
  }
});

test('a buffer argument that is not a Buffer throws', () => {
  for (const [what, name, args, code, message] of BUFFER_CASES) {
    assertThrowsExactly(() => addon[name](...args), code, message, `${name}: ${what}`);
  }
});

test('a badly shaped tags argument throws with the failing field named', () => {
  for (const [what, tags, code, message] of TAGS_CASES) {
    assertThrowsExactly(() => addon.writeTagsToBuffer(audio, tags), code, message, what);
    assertThrowsExactly(() => addon.writeTags('/nonexistent.mp3', tags), code, message, what);
  }
});

test('the host refusing to read a property of undefined or null is what the call throws', () => {
  const cases = [
    ['no tags', [audio]],
    ['tags null', [audio, null]],
    ['track null', [audio, { track: null }]],
    ['image null', [audio, { image: null }]],
    ['a null element of allImages', [audio, { allImages: [null] }]],
  ];
  for (const [what, args] of cases) {
    assert.throws(() => addon.writeTagsToBuffer(...args), TypeError, what);
  }
});

test('an exception raised by a getter passes through unchanged', () => {
  const thrown = new RangeError('from a getter');
  const throwing = {
    get() {
      throw thrown;
    },
  };
  const sources = [
    Object.defineProperty({}, 'title', throwing),
    Object.defineProperty({ title: 'ok' }, 'allImages', throwing),
    { track: Object.defineProperty({ no: 1 }, 'of', throwing) },
    { image: Object.defineProperty({ data: picture }, 'picType', throwing) },
    { allImages: [cover, Object.defineProperty({}, 'data', throwing)] },
    new Proxy({}, { get: throwing.get }),
  ];
  for (const tags of sources) {
    assert.throws(() => addon.writeTagsToBuffer(audio, tags), (error) => error === thrown);
    assert.throws(() => addon.writeTags('/x.mp3', tags), (error) => error === thrown);
  }
  // Not only Error objects: whatever was thrown.
  const odd = Object.defineProperty({}, 'title', { get: () => { throw 'a string'; } });
  assert.throws(() => addon.writeTagsToBuffer(audio, odd), (error) => error === 'a string');
});

test('well-shaped arguments are accepted, however sparse', async () => {
  const accepted = [
    {},
    { title: undefined, artists: undefined },
    { title: '', artists: [], albumArtists: [] },
    { track: {}, disc: 5 },
    { track: 'a string reads as a position without parts' },
    { year: 0, track: { no: 4294967295, of: 0 } },
    { image: { data: Buffer.alloc(0), picType: addon.AudioImageType.CoverFront } },
    { image: { ...cover, mimeType: undefined, description: '' } },
    { allImages: [] },
    { allImages: [cover, { data: picture, picType: 'Other', mimeType: 'image/webp' }] },
    { unknown: 'ignored', title: 'Title' },
    7,
    'a primitive reads as a record with every field absent',
  ];
  for (const tags of accepted) {
    const promise = addon.writeTagsToBuffer(audio, tags);
    assert.ok(promise instanceof Promise);
    await assert.rejects(promise, { code: 'GenericFailure', message: 'Failed to read audio file' });
  }
});

// Collectability needs --expose-gc, so these run in a child process. Each
// case borrows Buffers and then fails (or settles); afterwards every Buffer
// must be collectable: a reference left behind would keep it alive.
test('no Buffer reference outlives a failed or settled call', async () => {
  const script = `
    const cases = {
      'tags fail after the audio buffer': (b) => addon.writeTagsToBuffer(b[0], { title: 1 }),
      'picType fails after image.data': (b) =>
        addon.writeTagsToBuffer(b[0], { image: { data: b[1], picType: 'Front' } }),
      'second picture fails after the first':  (b) =>
        addon.writeTagsToBuffer(b[0], { allImages: [
          { data: b[1], picType: 'Other' },
          { data: b[2], picType: 'Other', mimeType: null },
        ] }),
      'picture argument fails after the audio buffer': (b) =>
        addon.writeCoverImageToBuffer(b[0], {}),
      'path call with a bad image': (b) =>
        addon.writeTags('/x.mp3', { image: { data: b[0], picType: 'CoverFront', description: 3 } }),
      'a getter throws after a picture': (b) =>
        addon.writeTagsToBuffer(b[0],
          { image: { data: b[1], get picType() { throw new Error('x'); } } }),
      'settled read': (b) => addon.readTagsFromBuffer(b[0]),
      'settled write with pictures': (b) =>
        addon.writeTagsToBuffer(b[0], { image: { data: b[1], picType: 'CoverFront' },
                                        allImages: [{ data: b[2], picType: 'Other' }] }),
      'settled cover write': (b) => addon.writeCoverImageToBuffer(b[0], b[1]),
      'buffers still in use stay alive': (b) => { globalThis.kept = b; },
    };
    const tick = () => new Promise((resolve) => setImmediate(resolve));
    (async () => {
      for (const [name, run] of Object.entries(cases)) {
        const refs = [];
        await (async () => {
          const buffers = [Buffer.alloc(64, 1), Buffer.alloc(64, 2), Buffer.alloc(64, 3)];
          for (const buffer of buffers) refs.push(new WeakRef(buffer));
          try { await run(buffers); } catch {}
        })();
        for (let round = 0; round < 10; round++) { await tick(); globalThis.gc(); }
        console.log(JSON.stringify({ name, alive: refs.filter((ref) => ref.deref()).length }));
      }
    })();
  `;
  const result = await runNode(script, { flags: ['--expose-gc'] });
  assert.equal(result.code, 0, result.stderr);
  const alive = Object.fromEntries(
    jsonLines(result.stdout).map((line) => [line.name, line.alive]));
  assert.deepEqual(alive, {
    'tags fail after the audio buffer': 0,
    'picType fails after image.data': 0,
    'second picture fails after the first': 0,
    'picture argument fails after the audio buffer': 0,
    'path call with a bad image': 0,
    'a getter throws after a picture': 0,
    'settled read': 0,
    'settled write with pictures': 0,
    'settled cover write': 0,
    'buffers still in use stay alive': 3,
  });
});
