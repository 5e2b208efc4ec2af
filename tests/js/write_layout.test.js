'use strict';
// The bytes of written files where the layout is fixed: an ID3v2 tag is
// written as version 2.4, in the space of the tag it replaces while its
// frames fit there (unless that leaves more than 64 KiB of padding, or 1 % of
// the file if more), else followed by exactly 1024 zero bytes of padding; the
// frames the fields become, everything after the tag (the
// audio, an ID3v1 tag) unchanged, and a WAV file's chunks around its new
// "ID3 " chunk kept byte for byte.

const test = require('node:test');
const assert = require('node:assert/strict');
const { addon, fixtureBytes } = require('./support/addon.js');

const syncsafe = (bytes, at) => (bytes[at] << 21) | (bytes[at + 1] << 14) | (bytes[at + 2] << 7) |
  bytes[at + 3];

// The ID3v2 tag at `offset`: its version, frames (ID and payload), the
// padding after them and where the tag ends.
function id3Tag(bytes, offset = 0) {
  assert.equal(bytes.toString('latin1', offset, offset + 3), 'ID3', 'an ID3v2 tag');
  const major = bytes[offset + 3];
  const hasFooter = (bytes[offset + 5] & 0x10) !== 0;
  const end = offset + 10 + syncsafe(bytes, offset + 6) + (hasFooter ? 10 : 0);
  const frames = [];
  let at = offset + 10;
  while (at + 10 <= end && bytes[at] !== 0) {
    const size = major === 4 ? syncsafe(bytes, at + 4) : bytes.readUInt32BE(at + 4);
    frames.push({ id: bytes.toString('latin1', at, at + 4),
      payload: bytes.subarray(at + 10, at + 10 + size) });
    at += 10 + size;
  }
  return { major, frames, padding: bytes.subarray(at, end - (hasFooter ? 10 : 0)), end };
}

// A UTF-8 text frame's values (the encoding byte must say UTF-8).
function texts(frame) {
  assert.equal(frame.payload[0], 3, `${frame.id} is UTF-8`);
  return frame.payload.subarray(1).toString('utf8').split('\0');
}

function framesOf(tag, id) {
  return tag.frames.filter((frame) => frame.id === id);
}

// The most padding a tag keeps from the space of the tag it replaces.
const mostPaddingKept = (fileSize) => Math.max(64 * 1024, Math.floor(fileSize / 100));

test('an ID3v2 tag is written as 2.4 in the old space or with 1024 zero bytes of padding, ' +
  'all after it unchanged', async () => {
  for (const relative of ['mp3/v23-and-id3v1-by-id3v2-tool.mp3', 'mp3/v22-pic-png-jpg.mp3',
    'mp3/v24-full.mp3', 'mp3/id3v2-apev2-id3v1.mp3', 'aac/id3v24-and-id3v1.aac',
    'mp3/padding-1072-by-mutagen.mp3', 'mp3/padding-200k-by-mutagen.mp3']) {
    const bytes = fixtureBytes(relative);
    const before = id3Tag(bytes);
    for (const record of [{}, { title: 'A new title' }, { title: 'x'.repeat(1500) }]) {
      const label = `${relative}, ${JSON.stringify(record).slice(0, 40)}`;
      const out = await addon.writeTagsToBuffer(bytes, record);
      const after = id3Tag(out);
      assert.equal(after.major, 4, `${label}: version 2.4`);
      assert.equal(out[4], 0, `${label}: revision 0`);
      assert.equal(out[5] & 0x80, 0, `${label}: not unsynchronised`);
      assert.equal(out[5] & 0x40, 0, `${label}: no extended header`);
      const used = after.end - after.padding.length;
      const left = before.end - used;
      if (left >= 0 && left <= mostPaddingKept(bytes.length)) {
        assert.equal(after.end, before.end, `${label}: the old space kept`);
        assert.ok(after.padding.equals(Buffer.alloc(left)), `${label}: zero bytes after the frames`);
      } else {
        assert.ok(after.padding.equals(Buffer.alloc(1024)),
          `${label}: exactly 1024 zero bytes after the frames`);
      }
      assert.ok(out.subarray(after.end).equals(bytes.subarray(before.end)),
        `${label}: the audio and the tags after it unchanged`);
      assert.ok((await addon.writeTagsToBuffer(out, record)).equals(out),
        `${label}: the same record written again gives the same bytes`);
    }
  }
});

test('the frames the fields become', async () => {
  // A file with no ID3v2 tag, only an ID3v1 tag that must stay as it is.
  const bytes = fixtureBytes('mp3/id3v1-only.mp3');
  const cases = [
    [{ track: { no: 3, of: 12 } }, 'TRCK', [['3/12']]],
    [{ track: { no: 3 } }, 'TRCK', [['3']]],
    [{ track: { of: 12 } }, 'TRCK', [['/12']]],
    [{ disc: { no: 1, of: 2 } }, 'TPOS', [['1/2']]],
    // The names joined for readers of the single-value frame, and one by one
    // (NUL-separated) in the list frame; one name needs no list.
    [{ artists: ['A', 'B, C'] }, 'TPE1', [['A, B, C']]],
    [{ artists: ['A', 'B, C'] }, 'TXXX', [['ARTISTS', 'A', 'B, C']]],
    [{ artists: ['Earth, Wind & Fire'] }, 'TPE1', [['Earth, Wind & Fire']]],
    [{ artists: ['Earth, Wind & Fire'] }, 'TXXX', []],
    [{ albumArtists: ['X', 'Y'] }, 'TPE2', [['X, Y']]],
    [{ albumArtists: ['X', 'Y'] }, 'TXXX', [['ALBUMARTISTS', 'X', 'Y']]],
    [{ albumArtists: ['X'] }, 'TXXX', []],
    // The plain comment: language XXX, an empty description, the text.
    [{ comment: 'c' }, 'COMM', [['XXX', 'c']]],
    [{ year: 2024 }, 'TDRC', [['2024']]],
    [{ year: 2024 }, 'TYER', []],
    [{ title: '' }, 'TIT2', [['']]],
  ];
  for (const [record, id, expected] of cases) {
    const out = await addon.writeTagsToBuffer(bytes, record);
    const tag = id3Tag(out);
    assert.deepStrictEqual(framesOf(tag, id).map(texts), expected,
      `${JSON.stringify(record)}: ${id}`);
    assert.ok(out.subarray(out.length - 128).equals(bytes.subarray(bytes.length - 128)),
      `${JSON.stringify(record)}: the ID3v1 tag unchanged`);
  }
  const [comment] = framesOf(id3Tag(await addon.writeTagsToBuffer(bytes, { comment: 'c' })),
    'COMM');
  assert.deepStrictEqual([comment.payload[0], comment.payload.toString('latin1', 1, 4),
    comment.payload.subarray(4).toString('utf8')], [3, 'XXX', '\0c'],
  'COMM: UTF-8, language XXX, an empty description, the text');
});

// The chunks of a RIFF file: [id, the whole chunk's bytes with its pad byte].
function riffChunks(bytes) {
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8, 'the RIFF size is the data after it');
  const chunks = [];
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    const whole = 8 + size + (size & 1);
    chunks.push([bytes.toString('latin1', at, at + 4), bytes.subarray(at, at + whole)]);
    at += whole;
  }
  return chunks;
}

test('a WAV file with only a RIFF INFO list gains an "ID3 " chunk, its other chunks kept',
  async () => {
    const bytes = fixtureBytes('wav/list-info-only.wav');
    const before = riffChunks(bytes);
    const out = await addon.writeTagsToBuffer(bytes, { title: 'Odd' });
    const after = riffChunks(out);
    const id3 = after.filter(([id]) => id === 'ID3 ');
    assert.equal(id3.length, 1, 'one "ID3 " chunk');
    assert.deepStrictEqual(texts(framesOf(id3Tag(id3[0][1], 8), 'TIT2')[0]), ['Odd']);
    assert.deepStrictEqual(after.filter(([id]) => id !== 'ID3 '), before,
      'the other chunks, the LIST INFO one included, byte for byte and in order');
    // Cleared again, the chunk goes.
    assert.deepStrictEqual(riffChunks(await addon.clearTagsToBuffer(out)), before);
  });
