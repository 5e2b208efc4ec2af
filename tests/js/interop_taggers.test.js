'use strict';
// Tags as other taggers store them and read them (fixtures made by
// tools/fixtures/interop.sh): artist lists one value per name, comments
// under descriptions in several languages, ffmpeg's comment fields; and
// writes that keep what they do not change where it was, so that writing
// the same record again changes nothing at all.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { addon, fixtureBytes } = require('./support/addon.js');
const { assertRecord, readBoth, tagged } = require('./support/records.js');
const { copyOf, scratchDirs } = require('./support/scratch.js');
const tools = require('./support/tools.js');

const scratch = scratchDirs('interop');

const csny = ['Crosby, Stills, Nash & Young', 'Neil Young'];

test('reading what other taggers store', async (t) => {
  const cases = [
    // Picard: a display name in the single-value field, the names in the list.
    ...['mp3', 'flac', 'm4a', 'wv'].map((type) => [`${type}/picard-style-artists.${type}`,
      tagged({ artists: csny, albumArtists: ['Earth, Wind & Fire'] })]),
    // The plain comment wins over the one mid3v2 stored first under a description.
    ['mp3/mid3v2-described-comments.mp3', tagged({ artists: ['Solo'], comment: 'plain comment' })],
    // Without a plain comment, the first described one that is not iTunes'.
    ['mp3/mid3v2-described-comment-only.mp3', tagged({ comment: 'une note' })],
    // ffmpeg's comment: TXXX "comment" in ID3v2, DESCRIPTION in Vorbis comments.
    ['mp3/ffmpeg-txxx-comment.mp3', tagged({ title: 'By ffmpeg', comment: 'comment by ffmpeg' })],
    ['ogg/ffmpeg-description.ogg', tagged({ title: 'By ffmpeg', comment: 'comment by ffmpeg' })],
    ['opus/ffmpeg-description.opus', tagged({ title: 'By ffmpeg', comment: 'comment by ffmpeg' })],
  ];
  for (const [relative, expected] of cases) {
    await t.test(relative, async () => assertRecord(await readBoth(relative), expected));
  }
});

test('a new comment replaces the plain one and keeps those under a description', async (t) => {
  const dir = scratch(t);
  const file = copyOf(dir, 'mp3/mid3v2-described-comments.mp3');
  await addon.writeTags(file, { comment: 'new comment' });
  assert.equal((await addon.readTags(file)).comment, 'new comment');
  if (!tools.usable(t, 'mutagen')) return;
  const dumps = await tools.mutagenDumps([file]);
  const comments = dumps.get(file).tag.frames.filter((frame) => frame.id === 'COMM')
    .map(({ desc, lang, text }) => [desc, lang, text.join('|')]);
  assert.deepStrictEqual(comments, [
    ['note', 'fra', 'une note'],
    ['', 'XXX', 'new comment'],
    ['Notiz', 'deu', 'eine Notiz'],
    ['iTunNORM', 'eng', ' 00000001 00000002'],
  ]);
});

test('a comment written where ffmpeg stored one leaves no second comment', async (t) => {
  for (const [relative, field] of [['mp3/ffmpeg-txxx-comment.mp3', 'TXXX comment'],
    ['ogg/ffmpeg-description.ogg', 'DESCRIPTION'], ['opus/ffmpeg-description.opus',
      'DESCRIPTION']]) {
    await t.test(relative, async () => {
      const written = await addon.writeTagsToBuffer(fixtureBytes(relative), { comment: 'mine' });
      assert.equal((await addon.readTagsFromBuffer(written)).comment, 'mine');
      assert.equal(written.includes('comment by ffmpeg'), false, `the ${field} is gone`);
      assert.equal(written.includes('By ffmpeg'), true, 'the title stays');
    });
  }
});

// Fixtures of every tag format, some tagged by others and some untagged.
const STABLE = ['mp3/picard-style-artists.mp3', 'mp3/mid3v2-described-comments.mp3',
  'flac/picard-style-artists.flac', 'm4a/picard-style-artists.m4a',
  'wv/picard-style-artists.wv', 'ogg/ffmpeg-description.ogg', 'opus/ffmpeg-description.opus'];

const RECORD = {
  title: 'Again',
  artists: csny,
  album: 'Same',
  year: 1970,
  genre: 'Rock',
  track: { no: 3, of: 10 },
  albumArtists: ['Earth, Wind & Fire', 'Friends'],
  comment: 'twice',
  disc: { no: 1, of: 2 },
};

test('writing the same record again changes no byte and makes no write', async (t) => {
  const dir = scratch(t);
  for (const relative of STABLE) {
    await t.test(relative, async () => {
      const file = copyOf(dir, relative);
      await addon.writeTags(file, RECORD);
      const once = fs.readFileSync(file);
      // Back-date the file, so that any write would show in its time.
      const past = new Date(Date.now() - 3600 * 1000);
      fs.utimesSync(file, past, past);
      const { mtimeMs, ino } = fs.statSync(file);
      await addon.writeTags(file, RECORD);
      assert.deepStrictEqual(fs.readFileSync(file), once, 'the second write changed bytes');
      const after = fs.statSync(file);
      assert.equal(after.mtimeMs, mtimeMs, 'the second write touched the file');
      assert.equal(after.ino, ino, 'the second write replaced the file');
      // The Buffer forms: the same bytes back.
      assert.deepStrictEqual(await addon.writeTagsToBuffer(once, RECORD), once);
      // And the record reads back as written.
      const read = await addon.readTags(file);
      for (const key of Object.keys(RECORD)) assert.deepStrictEqual(read[key], RECORD[key], key);
    });
  }
});

test('a write keeps the stored fields in their order and adds new ones after them',
  async (t) => {
    if (!tools.usable(t, 'mutagen')) return;
    const dir = scratch(t);
    const file = copyOf(dir, 'mp3/picard-style-artists.mp3');
    const order = async () => (await tools.mutagenDumps([file])).get(file).tag.rawIds;
    const before = await order();
    await addon.writeTags(file, { albumArtists: ['Someone else'], artists: ['A', 'B'],
      title: 'New title' });
    const after = await order();
    assert.deepStrictEqual(after.slice(0, before.length), before);
    assert.deepStrictEqual(after.slice(before.length), ['TIT2']);
  });
