'use strict';
// null for a field of a written record removes that field: reading the
// result gives the field absent (the artist lists empty) and every other
// field as it was, in the Buffer form and the path form alike; mutagen finds
// none of the field's items left; the audio decodes as before. A null inside
// a field, or a null beside a field of the wrong kind, is still refused.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { addon, fixtureBytes } = require('./support/addon.js');
const { scratchDirs } = require('./support/scratch.js');
const tools = require('./support/tools.js');

const scratchDir = scratchDirs('null');

const FIELDS = ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
  'comment', 'disc', 'image', 'allImages'];
const LISTS = new Set(['artists', 'albumArtists']);

const front = { data: fixtureBytes('misc/red-8x8.png'), picType: 'CoverFront',
  mimeType: 'image/png', description: 'front' };
const back = { data: fixtureBytes('misc/green-8x8.png'), picType: 'CoverBack',
  mimeType: 'image/png', description: 'back' };

// Every field set, the lists with two elements (so that both the single
// field and the list field are stored), a front and a back cover.
const FULL = {
  title: 'Title',
  artists: ['Artist One', 'Artist Two'],
  album: 'Album',
  year: 1999,
  genre: 'Genre',
  track: { no: 3, of: 9 },
  albumArtists: ['Band One', 'Band Two'],
  comment: 'Comment',
  disc: { no: 1, of: 2 },
  allImages: [front, back],
};

// One file type of each tag format. `items` are the names under which
// mutagen shows the items of each field that a removal must leave none of
// (lower case; ID3v2 TXXX and COMM frames with their description).
const TYPES = [
  { name: 'MP3 (ID3v2)', fixture: 'mp3/v24-full.mp3', items: {
    artists: ['tpe1', 'txxx:artists'], albumArtists: ['tpe2', 'txxx:albumartists'],
    comment: ['comm:'], title: ['tit2'], track: ['trck'], disc: ['tpos'], year: ['tdrc'],
  } },
  { name: 'FLAC (Vorbis comments)', fixture: 'flac/full-tags.flac', items: {
    artists: ['artist', 'artists'], albumArtists: ['albumartist', 'albumartists'],
    comment: ['comment'], title: ['title'], track: ['tracknumber', 'tracktotal'],
    disc: ['discnumber', 'disctotal'], year: ['date', 'year'],
  } },
  { name: 'M4A (MP4 ilst)', fixture: 'm4a/tags-moov-last.m4a', items: {
    artists: ['©art', '----:com.apple.itunes:artists'],
    albumArtists: ['aart', '----:com.apple.itunes:albumartists'],
    comment: ['©cmt'], title: ['©nam'], track: ['trkn'], disc: ['disk'], year: ['©day'],
  } },
  { name: 'WavPack (APE)', fixture: 'wv/tags.wv', items: {
    artists: ['artist', 'artists'], albumArtists: ['album artist', 'album artists'],
    comment: ['comment'], title: ['title'], track: ['track'], disc: ['disc'], year: ['year'],
  } },
];

// The record compared: pictures by their type, MIME type, description and
// a hash of their bytes.
function comparable(tags) {
  const picture = ({ data, ...rest }) =>
    ({ ...rest, sha256: crypto.createHash('sha256').update(data).digest('hex') });
  const result = { ...tags };
  if (result.image) result.image = picture(result.image);
  if (result.allImages) result.allImages = result.allImages.map(picture);
  return result;
}

// What reading gives once `field` is removed from a file that read as `before`.
function withoutField(before, field) {
  const after = { ...before };
  if (LISTS.has(field)) {
    after[field] = [];
  } else if (field === 'image') {
    // The front covers go; the other pictures stay.
    delete after.image;
    const others = (before.allImages ?? []).filter((p) => p.picType !== 'CoverFront');
    if (others.length > 0) after.allImages = others;
    else delete after.allImages;
  } else if (field === 'allImages') {
    delete after.image;
    delete after.allImages;
  } else {
    delete after[field];
  }
  return after;
}

// The names of the items mutagen sees in a primary tag, as in TYPES.
function mutagenItems(tag) {
  if (tag === null) return [];
  assert.equal(tag.error, undefined, `mutagen: ${tag.error}`);
  switch (tag.kind) {
    case 'id3':
      return tag.frames.map((f) => (f.id === 'TXXX' || f.id === 'COMM'
        ? `${f.id}:${f.desc}` : f.id).toLowerCase());
    case 'vorbis': return tag.fields.map(([key]) => key.toLowerCase());
    case 'mp4': return tag.items.map((item) => item.key.toLowerCase());
    case 'ape': return tag.items.map(([key]) => key.toLowerCase());
    default: assert.fail(`unknown tag kind ${tag.kind}`);
  }
}

// Each type's file with FULL written, and what it reads as.
async function fullFiles() {
  const files = [];
  for (const type of TYPES) {
    const bytes = await addon.writeTagsToBuffer(fixtureBytes(type.fixture), FULL);
    files.push({ type, bytes, before: await addon.readTagsFromBuffer(bytes) });
  }
  return files;
}

test('each field given as null is removed; the other fields stay', async (t) => {
  const dir = scratchDir(t);
  const outputs = [];
  for (const { type, bytes, before } of await fullFiles()) {
    // The start is what the removals are measured from: every field is there.
    for (const field of FIELDS.filter((f) => f !== 'image')) {
      if (type.name.startsWith('WavPack') && field === 'allImages') continue;  // no pictures
      assert.ok(before[field] !== undefined, `${type.name}: ${field} before`);
    }
    for (const field of FIELDS) {
      const tags = { [field]: null };
      const label = `${type.name}: ${field}: null`;
      const buffer = await addon.writeTagsToBuffer(bytes, tags);
      const file = path.join(dir, `${outputs.length}-${path.basename(type.fixture)}`);
      fs.writeFileSync(file, bytes);
      await addon.writeTags(file, tags);
      assert.ok(fs.readFileSync(file).equals(buffer), `${label}: the two forms agree`);
      assert.deepEqual(comparable(await addon.readTagsFromBuffer(buffer)),
        comparable(withoutField(before, field)), label);
      // Removing what is no longer there changes nothing more.
      const again = await addon.writeTagsToBuffer(buffer, tags);
      assert.deepEqual(comparable(await addon.readTagsFromBuffer(again)),
        comparable(withoutField(before, field)), `${label}, twice`);
      outputs.push({ type, field, file, label });
    }
  }

  await t.test('mutagen finds none of the removed items, and the others', async (st) => {
    if (!tools.usable(st, 'mutagen')) return;
    const dumps = await tools.mutagenDumps(outputs.map((o) => o.file));
    for (const { type, field, file, label } of outputs) {
      const seen = mutagenItems(dumps.get(file).tag);
      for (const [other, names] of Object.entries(type.items)) {
        if (other === field) {
          for (const name of names) assert.ok(!seen.includes(name), `${label}: mutagen sees ${name}`);
        } else {
          assert.ok(names.some((n) => seen.includes(n)), `${label}: mutagen misses ${other}`);
        }
      }
    }
  });

  await t.test('ffmpeg decodes the same audio', async (st) => {
    if (!tools.usable(st, 'ffmpeg')) return;
    const originals = TYPES.map((type) => path.join(dir, `original-${path.basename(type.fixture)}`));
    TYPES.forEach((type, i) => fs.writeFileSync(originals[i], fixtureBytes(type.fixture)));
    const md5s = await tools.decodedMd5s([...originals, ...outputs.map((o) => o.file)], dir);
    for (const { type, file, label } of outputs) {
      const reference = md5s.get(originals[TYPES.indexOf(type)]);
      assert.ok(reference.md5, `${type.name}: ffmpeg decodes the fixture`);
      assert.equal(md5s.get(file).md5, reference.md5, `${label}: ${md5s.get(file).stderr}`);
    }
  });
});

test('null beside values: several fields removed, others set, in one write', async () => {
  for (const { type, bytes, before } of await fullFiles()) {
    const tags = { title: 'New title', artists: null, year: null, track: { of: 10 },
      comment: null, allImages: null };
    const read = await addon.readTagsFromBuffer(await addon.writeTagsToBuffer(bytes, tags));
    let expected = { ...before, title: 'New title', track: { ...before.track, of: 10 } };
    for (const field of ['artists', 'year', 'comment', 'allImages']) {
      expected = withoutField(expected, field);
    }
    assert.deepEqual(comparable(read), comparable(expected), type.name);
  }
});

test('every field null leaves a tag without fields', async () => {
  const everything = Object.fromEntries(FIELDS.map((field) => [field, null]));
  for (const { type, bytes } of await fullFiles()) {
    const read = await addon.readTagsFromBuffer(await addon.writeTagsToBuffer(bytes, everything));
    // The tag may stay (its artist lists then read as empty) or go.
    for (const [field, value] of Object.entries(read)) {
      assert.deepEqual(value, [], `${type.name}: ${field}`);
    }
  }
});

// The plain comment goes, and with it every COMM that reading would take
// for the comment when the plain one is missing; iTunes' COMM frames, which
// hold no comment, stay.
test('comment: null leaves no comment to read, and the iTunes COMM frames', async (t) => {
  const cases = [
    ['mp3/v23-comm-described-then-plain.mp3', []],
    ['mp3/eyed3-itunes-comments.mp3', ['comm:itunnorm', 'comm:itunsmpb']],
  ];
  const dir = scratchDir(t);
  const files = [];
  for (const [relative, kept] of cases) {
    const before = await addon.readTagsFromBuffer(fixtureBytes(relative));
    assert.ok(before.comment !== undefined, `${relative} has a comment`);
    const written = await addon.writeTagsToBuffer(fixtureBytes(relative), { comment: null });
    // A tag left without frames is not written, and then its lists read as absent.
    const dropEmpty = (tags) =>
      Object.fromEntries(Object.entries(tags).filter(([, v]) => !Array.isArray(v) || v.length));
    assert.deepEqual(dropEmpty(comparable(await addon.readTagsFromBuffer(written))),
      dropEmpty(comparable(withoutField(before, 'comment'))), relative);
    const file = path.join(dir, path.basename(relative));
    fs.writeFileSync(file, written);
    files.push([file, kept]);
  }
  if (!tools.usable(t, 'mutagen')) return;
  const dumps = await tools.mutagenDumps(files.map(([file]) => file));
  for (const [file, kept] of files) {
    const comments = mutagenItems(dumps.get(file).tag).filter((name) => name.startsWith('comm'));
    assert.deepEqual(comments, kept, path.basename(file));
  }
});

test('a null for a field the file lacks changes nothing', async () => {
  const bytes = await addon.writeTagsToBuffer(fixtureBytes('flac/full-tags.flac'),
    { title: 'Kept' });
  const stripped = await addon.writeTagsToBuffer(bytes, { genre: null });
  const before = await addon.readTagsFromBuffer(stripped);
  const again = await addon.writeTagsToBuffer(stripped, { genre: null });
  assert.deepEqual(comparable(await addon.readTagsFromBuffer(again)), comparable(before));
  assert.ok(again.equals(stripped), 'the same bytes');
});

// Only the record's own fields take null; everything else refused before is
// refused still, and the call throws before it writes anything.
test('refusals stay: nulls inside a field, null beside a bad field', (t) => {
  const dir = scratchDir(t);
  const file = path.join(dir, 'song.mp3');
  fs.writeFileSync(file, fixtureBytes('mp3/v24-full.mp3'));
  const original = fs.readFileSync(file);
  const notUint32 = (type, where) =>
    `Failed to convert JavaScript value of type ${type} into native type uint32_t${where}`;
  const cases = [
    [{ title: null, year: '1999' }, 'NumberExpected',
      notUint32('String', ' on ApiAudioTags.year')],
    [{ year: -1, title: null }, 'InvalidArg', 'Failed to convert JavaScript number `-1` into ' +
      'native type uint32_t: not a whole number from 0 to 4294967295 on ApiAudioTags.year'],
    [{ artists: ['A', null] }, 'StringExpected',
      'Failed to convert JavaScript value `Null` into a text string on ApiAudioTags.artists'],
    [{ albumArtists: [null] }, 'StringExpected',
      'Failed to convert JavaScript value `Null` into a text string on ApiAudioTags.albumArtists'],
    [{ track: { no: null } }, 'NumberExpected',
      notUint32('Null', ' on ApiPosition.no on ApiAudioTags.track')],
    [{ disc: { no: 1, of: null } }, 'NumberExpected',
      notUint32('Null', ' on ApiPosition.of on ApiAudioTags.disc')],
    [{ image: { data: front.data, picType: 'CoverFront', description: null } }, 'StringExpected',
      'Failed to convert JavaScript value `Null` into a text string on ApiImage.description ' +
        'on ApiAudioTags.image'],
    [{ allImages: [front, null] }, 'ObjectExpected', 'Failed to convert JavaScript value of ' +
      'type Null into record `ApiImage` on ApiAudioTags.allImages'],
    [{ genre: null, comment: 5 }, 'StringExpected',
      'Failed to convert JavaScript value `5` into a text string on ApiAudioTags.comment'],
  ];
  for (const [tags, code, message] of cases) {
    const label = JSON.stringify(tags, (key, value) => (key === 'data' ? '<bytes>' : value));
    assert.throws(() => addon.writeTagsToBuffer(original, tags), { code, message }, label);
    assert.throws(() => addon.writeTags(file, tags), { code, message }, label);
  }
  assert.ok(fs.readFileSync(file).equals(original), 'the file is unchanged');
  // The tags argument itself is no field: null there is no record.
  assert.throws(() => addon.writeTagsToBuffer(original, null), { code: 'ObjectExpected' });
});

test('the cover writes take no null', () => {
  const audio = fixtureBytes('mp3/v24-full.mp3');
  assert.throws(() => addon.writeCoverImageToBuffer(audio, null), { code: 'InvalidArg' });
  assert.throws(() => addon.writeCoverImageToFile('/nonexistent.mp3', null),
    { code: 'InvalidArg' });
});
