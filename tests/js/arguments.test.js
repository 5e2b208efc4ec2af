'use strict';
// Badly shaped arguments make a call throw synchronously, with the status
// name as `code` and an exact message; no promise is returned, and no
// Buffer reference taken before the failure is left behind.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, fixture } = require('./support/addon.js');
const { runNode, jsonLines } = require('./support/child.js');

const shown = (value) => `Failed to convert JavaScript value \`${value}\` into a text string`;
const notUint32 = (type) =>
  `Failed to convert JavaScript value of type ${type} into native type uint32_t`;
const noReference = 'Failed to create reference from Buffer';
const notABuffer = 'Failed to get Buffer pointer and length';
const noVariant = (value) =>
  `value \`${value}\` does not match any variant of enum \`ApiAudioImageType\``;
const onTags = (field) => ` on ApiAudioTags.${field}`;
const notWhole = (value) => `Failed to convert JavaScript number \`${value}\` into native type ` +
  'uint32_t: not a whole number from 0 to 4294967295';
const notRecord = (type, record) =>
  `Failed to convert JavaScript value of type ${type} into record \`${record}\``;
const HOLDS_NUL = 'Text contained an unexpected NUL character';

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
  ['a null beside a bad field: the bad field is reported', { title: null, album: 1 },
    'StringExpected', shown('1') + onTags('album')],
  ['a bad field before a null one', { year: 'x', image: null }, 'NumberExpected',
    notUint32('String') + onTags('year')],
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
  ['artists with null', { artists: ['A', null] }, 'StringExpected',
    shown('Null') + onTags('artists')],
  ['track.no null', { track: { no: null, of: 2 } }, 'NumberExpected',
    notUint32('Null') + ' on ApiPosition.no' + onTags('track')],
  ['disc.of null', { disc: { of: null } }, 'NumberExpected',
    notUint32('Null') + ' on ApiPosition.of' + onTags('disc')],
  ['year a bigint', { year: 2024n }, 'NumberExpected', notUint32('BigInt') + onTags('year')],
  ['year a Number object', { year: new Number(2024) }, 'NumberExpected',
    notUint32('Object') + onTags('year')],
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
  ['image.data null', { image: { data: null, picType: 'CoverFront' } }, 'InvalidArg',
    noReference + ' on ApiImage.data' + onTags('image')],
  ['image.picType null', { image: { data: picture, picType: null } }, 'StringExpected',
    'Failed to convert napi value into enum `ApiAudioImageType`. StringExpected, ' +
      shown('Null') + ' on ApiImage.picType' + onTags('image')],
  ['image a Buffer', { image: picture }, 'InvalidArg',
    'Missing field `data`' + onTags('image')],
  ['image an array', { image: [picture, 'CoverFront'] }, 'ObjectExpected',
    notRecord('Array', 'ApiImage') + onTags('image')],
  ['a null element of allImages', { allImages: [cover, null] }, 'ObjectExpected',
    notRecord('Null', 'ApiImage') + onTags('allImages')],
  ['a Buffer as an element of allImages', { allImages: [picture] }, 'InvalidArg',
    'Missing field `data`' + onTags('allImages')],
  ['a string as an element of allImages', { allImages: ['cover.png'] }, 'ObjectExpected',
    notRecord('String', 'ApiImage') + onTags('allImages')],
];

// Numbers that are no unsigned 32-bit integer, for each of the five
// numeric fields: refused instead of wrapped (-1 is not 4294967295) or cut
// (1.5 is not 1). The message shows the number as String() does.
const NOT_WHOLE = [-1, -0.5, 0.5, 1.5, 2024.25, -4294967295, 4294967296, 4294967295.5, 1e300,
  Number.MIN_VALUE, -Number.MAX_VALUE, NaN, Infinity, -Infinity];
const NUMERIC_FIELDS = [
  ['year', (n) => ({ year: n }), onTags('year')],
  ['track.no', (n) => ({ track: { no: n, of: 12 } }), ' on ApiPosition.no' + onTags('track')],
  ['track.of', (n) => ({ track: { no: 1, of: n } }), ' on ApiPosition.of' + onTags('track')],
  ['disc.no', (n) => ({ disc: { no: n } }), ' on ApiPosition.no' + onTags('disc')],
  ['disc.of', (n) => ({ disc: { of: n } }), ' on ApiPosition.of' + onTags('disc')],
];
const NUMBER_CASES = NUMERIC_FIELDS.flatMap(([field, tags, suffix]) => NOT_WHOLE.map(
  (n) => [`${field} ${n}`, tags(n), 'InvalidArg', notWhole(String(n)) + suffix]));

// track and disc must be objects: a number or a string once read as a
// position without parts, and the write then changed nothing. (null removes
// the field.)
const NOT_OBJECTS = [
  [5, 'Number'], ['3/12', 'String'], [true, 'Boolean'], [[3, 12], 'Array'],
  [[], 'Array'], [Symbol('track'), 'Symbol'], [3n, 'BigInt'], [named, 'Function'],
];
const POSITION_CASES = ['track', 'disc'].flatMap((field) => NOT_OBJECTS.map(([value, type]) =>
  [`${field} ${type}`, { [field]: value }, 'ObjectExpected',
    notRecord(type, 'ApiPosition') + onTags(field)]));

// U+0000 in any text of the record: it would end the text in some tag
// formats (ID3v2) and not in others (Vorbis comments, MP4), so the text read
// back would depend on the file type.
const NUL_CASES = [
  ['title', { title: 'a\0b' }, onTags('title')],
  ['title only a NUL', { title: '\0' }, onTags('title')],
  ['title ending in a NUL', { title: 'Title\0' }, onTags('title')],
  ['album', { album: '\0Album' }, onTags('album')],
  ['genre', { genre: 'Rock\0Pop' }, onTags('genre')],
  ['comment', { comment: 'line\0' }, onTags('comment')],
  ['an element of artists', { artists: ['A', 'B\0C'] }, onTags('artists')],
  ['the NUL before a later non-string element', { artists: ['\0', 5] }, onTags('artists')],
  ['an element of albumArtists', { albumArtists: ['Band\0'] }, onTags('albumArtists')],
  ['image.mimeType', { image: { ...cover, mimeType: 'image/png\0' } },
    ' on ApiImage.mimeType' + onTags('image')],
  ['image.description', { image: { ...cover, description: 'Front\0' } },
    ' on ApiImage.description' + onTags('image')],
  ['the description of the second picture',
    { allImages: [cover, { ...cover, description: '\0' }] },
    ' on ApiImage.description' + onTags('allImages')],
  ['the first failure wins: a NUL title before a bad year', { title: '\0', year: -1 },
    onTags('title')],
].map(([what, tags, suffix]) => [`NUL in ${what}`, tags, 'InvalidArg', HOLDS_NUL + suffix]);

// The tags argument itself must be a record object.
const ARGUMENT_CASES = [
  ['no tags', [], 'Undefined'],
  ['tags undefined', [undefined], 'Undefined'],
  ['tags null', [null], 'Null'],
  ['tags a number', [7], 'Number'],
  ['tags a string', ['title=x'], 'String'],
  ['tags a boolean', [true], 'Boolean'],
  ['tags an array', [[{ title: 'x' }]], 'Array'],
  ['tags an array with a title property', [Object.assign([], { title: 'x' })], 'Array'],
  ['tags a symbol', [Symbol('tags')], 'Symbol'],
  ['tags a bigint', [7n], 'BigInt'],
  ['tags a function', [Object.assign(() => 0, { title: 'x' })], 'Function'],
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

test('year, no and of that are no whole number from 0 to 4294967295 throw', () => {
  for (const [what, tags, code, message] of NUMBER_CASES) {
    assertThrowsExactly(() => addon.writeTagsToBuffer(audio, tags), code, message, what);
    assertThrowsExactly(() => addon.writeTags('/nonexistent.mp3', tags), code, message, what);
  }
});

test('track and disc that are no object throw', () => {
  for (const [what, tags, code, message] of POSITION_CASES) {
    assertThrowsExactly(() => addon.writeTagsToBuffer(audio, tags), code, message, what);
    assertThrowsExactly(() => addon.writeTags('/nonexistent.mp3', tags), code, message, what);
  }
});

test('a text holding U+0000 throws, wherever it is in the record', () => {
  for (const [what, tags, code, message] of NUL_CASES) {
    assertThrowsExactly(() => addon.writeTagsToBuffer(audio, tags), code, message, what);
    assertThrowsExactly(() => addon.writeTags('/nonexistent.mp3', tags), code, message, what);
  }
});

test('a tags argument that is no object throws', () => {
  for (const [what, rest, type] of ARGUMENT_CASES) {
    const message = notRecord(type, 'ApiAudioTags');
    assertThrowsExactly(() => addon.writeTagsToBuffer(audio, ...rest), 'ObjectExpected', message,
      what);
    assertThrowsExactly(() => addon.writeTags('/nonexistent.mp3', ...rest), 'ObjectExpected',
      message, what);
  }
});

test('a refused record writes nothing to a real file, which a good one then changes', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-arguments-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'song.mp3');
  fs.copyFileSync(fixture('mp3/id3v1-only.mp3'), file);
  const before = fs.readFileSync(file);
  const refused = [...NUMBER_CASES, ...POSITION_CASES, ...NUL_CASES].map(([, tags]) => tags);
  for (const tags of [...refused, 5, 'title', null]) {
    assert.throws(() => addon.writeTags(file, tags));
    assert.throws(() => addon.writeTagsToBuffer(before, tags));
  }
  assert.ok(fs.readFileSync(file).equals(before), 'the file is unchanged');
  await addon.writeTags(file, { year: 4294967295, track: { no: 0, of: 4294967295 } });
  assert.equal(fs.readFileSync(file).equals(before), false, 'a good record is written');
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
    { track: {}, disc: {} },
    { track: { no: undefined, of: undefined } },
    { year: 0, track: { no: 4294967295, of: 0 } },
    { year: 4294967295, disc: { no: -0, of: 4294967295 } },
    { year: -0 },
    { year: 2024.0, track: { no: 1e3 } },
    { title: 'control characters other than NUL \u0001\u001f', comment: 'a\u2028b' },
    { artists: ['a lone surrogate \ud800 is replaced'] },
    { image: { data: Buffer.alloc(0), picType: addon.AudioImageType.CoverFront } },
    { image: { ...cover, mimeType: undefined, description: '' } },
    { allImages: [] },
    { allImages: [cover, { data: picture, picType: 'Other', mimeType: 'image/webp' }] },
    { unknown: 'ignored', title: 'Title' },
    Object.assign(Object.create(null), { title: 'no prototype' }),
    new (class Tags { constructor() { this.title = 'a class instance'; } })(),
    new Proxy({ title: 'through a proxy' }, {}),
    { track: new Proxy({ no: 1 }, {}) },
    // null removes a field: each of the eleven, and beside values.
    Object.fromEntries(['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
      'comment', 'disc', 'image', 'allImages'].map((field) => [field, null])),
    { title: null, artists: ['A'], image: cover, allImages: null },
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
