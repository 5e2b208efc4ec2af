'use strict';
// What the independent readers must find in a written file, per tag format,
// by the field storage of the writing side: mutagen's raw fields (the JSON
// of mutagen_dump.py) and exiftool's tags. Each check looks at the fields the
// record sets, and at everything else of the primary tag, which must be as
// it was before the write.

const assert = require('node:assert/strict');
const { COVR_MIMES } = require('./write_records.js');

const PICTURE_CODES = ['Other', 'Icon', 'OtherIcon', 'CoverFront', 'CoverBack', 'Leaflet', 'Media',
  'LeadArtist', 'Artist', 'Conductor', 'Band', 'Composer', 'Lyricist', 'RecordingLocation',
  'DuringRecording', 'DuringPerformance', 'ScreenCapture', 'BrightFish', 'Illustration',
  'BandLogo', 'PublisherLogo'];
const codeOf = (picType) => PICTURE_CODES.indexOf(picType);
const COVR_CODES = { 'image/jpeg': 13, 'image/png': 14, 'image/bmp': 27, 'image/gif': 12 };
const b64 = (data) => Buffer.from(data).toString('base64');
const joined = (values) => values.join(', ');

// The native keys each record field owns in each format (upper case for
// Vorbis comments, lower case for APE; ID3v2 frames by id3Key): everything
// else in the tag stays. The comment also owns the field other writers put
// it in (ALTERNATE_COMMENT) when that was where the file's comment was read.
const OWNED = {
  id3: { title: ['TIT2'], artists: ['TPE1', 'TXXX:ARTISTS'], album: ['TALB'],
    year: ['TDRC', 'TYER', 'TDAT', 'TIME', 'TORY', 'TDOR'], genre: ['TCON'], track: ['TRCK'],
    disc: ['TPOS'], albumArtists: ['TPE2', 'TXXX:ALBUMARTISTS'], comment: ['COMM:'],
    pictures: ['APIC'] },
  vorbis: { title: ['TITLE'], artists: ['ARTIST', 'ARTISTS'], album: ['ALBUM'],
    year: ['YEAR', 'DATE'], genre: ['GENRE'], track: ['TRACKNUMBER', 'TRACKTOTAL', 'TOTALTRACKS'],
    disc: ['DISCNUMBER', 'DISCTOTAL', 'TOTALDISCS'], albumArtists: ['ALBUMARTIST', 'ALBUMARTISTS'],
    comment: ['COMMENT'], pictures: ['METADATA_BLOCK_PICTURE', 'COVERART', 'COVERARTMIME'] },
  ape: { title: ['title'], artists: ['artist', 'artists'], album: ['album'], year: ['year'],
    genre: ['genre'], track: ['track'], disc: ['disc'],
    albumArtists: ['album artist', 'albumartist', 'album artists'], comment: ['comment'],
    pictures: [] },
  mp4: { title: ['\u00a9nam'], artists: ['\u00a9art', '----:com.apple.itunes:artists'],
    album: ['\u00a9alb'], year: ['\u00a9day'], genre: ['\u00a9gen', 'gnre'], track: ['trkn'],
    disc: ['disk'], albumArtists: ['aart', '----:com.apple.itunes:albumartists'],
    comment: ['\u00a9cmt'], pictures: ['covr'] },
};
const ALTERNATE_COMMENT = { id3: 'TXXX:COMMENT', vorbis: 'DESCRIPTION' };

// An ID3v2 frame's identity: TXXX frames by description (in upper case),
// COMM frames by description ("COMM:" for the plain comment).
function id3Key(frame) {
  if (frame.id === 'TXXX') return `TXXX:${frame.desc.toUpperCase()}`;
  if (frame.id === 'COMM') return `COMM:${frame.desc}`;
  return frame.id;
}
const isItunes = (frame) => frame.desc.startsWith('iTun');

// Whether the file's comment was read from the field other writers use: no
// plain comment, and no comment under a description either.
function commentReadFromAlternate(kind, before) {
  if (before === null) return false;
  if (kind === 'id3') {
    return !before.frames.some((f) => f.id === 'COMM' && !isItunes(f)) &&
      before.frames.some((f) => id3Key(f) === ALTERNATE_COMMENT.id3);
  }
  if (kind === 'vorbis') {
    const has = (name) => before.fields.some(([key]) => key.toUpperCase() === name);
    return !has('COMMENT') && has('DESCRIPTION');
  }
  return false;
}

// The fields a write touches: those the record sets (an empty artist list
// sets nothing), the pictures as one field; every field for a clear.
function touchedFields(tags) {
  if (tags === null) return Object.keys(OWNED.id3);
  const fields = [];
  for (const key of ['title', 'album', 'year', 'genre', 'track', 'disc', 'comment']) {
    if (tags[key] !== undefined) fields.push(key);
  }
  if (tags.artists?.length > 0) fields.push('artists');
  if (tags.albumArtists?.length > 0) fields.push('albumArtists');
  if (tags.allImages !== undefined || tags.image !== undefined) fields.push('pictures');
  return fields;
}

function ownedKeys(kind, fields, before = null) {
  const owned = new Set(fields.flatMap((field) => OWNED[kind][field]));
  if (fields.includes('comment') && commentReadFromAlternate(kind, before)) {
    owned.add(ALTERNATE_COMMENT[kind]);
  }
  return owned;
}

// The number and total of a written position, each half only where the
// record gives it: [part, expected text].
function positionParts(given) {
  const parts = [];
  if (given.no !== undefined) parts.push(['number', String(given.no)]);
  if (given.of !== undefined) parts.push(['total', String(given.of)]);
  return parts;
}

// Pictures as [type code, MIME, description, base64], in stored order.
// `expected` holds the new pictures first; `kept` those of the file that
// must follow them in any order (the other pictures after a new cover).
function checkPictures(actual, expected, kept, label) {
  const head = actual.slice(0, expected.length);
  assert.deepStrictEqual(head, expected, `${label}: the new pictures, in order`);
  const sort = (list) => list.map((p) => JSON.stringify(p)).sort();
  assert.deepStrictEqual(sort(actual.slice(expected.length)), sort(kept),
    `${label}: the pictures kept after them`);
}

function newPictures(stored) {
  return stored.map((p) => [codeOf(p.picType), p.mime ?? '', p.description ?? '', b64(p.data)]);
}

// --- ID3v2 ------------------------------------------------------------------

function id3Check(before, after, tags, stored) {
  const frames = (id) => after.frames.filter((frame) => frame.id === id);
  const texts = (id) => frames(id).map((frame) => frame.text);
  const userTexts = (desc) => after.frames.filter((frame) => id3Key(frame) === `TXXX:${desc}`)
    .map((frame) => frame.text);
  assert.deepStrictEqual(after.version.slice(0, 2), [2, 4], 'written as ID3v2.4');
  // mutagen drops a text frame without text: the frame walk still sees it.
  const text = (id, value) => {
    if (value === '' && texts(id).length === 0) {
      assert.deepStrictEqual(after.rawIds.filter((raw) => raw === id), [id], `one ${id} frame`);
    } else {
      assert.deepStrictEqual(texts(id), [[value]], id);
    }
  };
  if (tags.title !== undefined) text('TIT2', tags.title);
  if (tags.artists?.length > 0) {
    assert.deepStrictEqual(texts('TPE1'), [[joined(tags.artists)]], 'TPE1: the names joined');
    assert.deepStrictEqual(userTexts('ARTISTS'), tags.artists.length > 1 ? [tags.artists] : [],
      'TXXX ARTISTS: one value per name, none for a single artist');
  }
  if (tags.album !== undefined) text('TALB', tags.album);
  if (tags.year !== undefined) {
    const dates = after.rawDates ?? [];
    assert.deepStrictEqual(dates, [{ id: 'TDRC', text: [String(tags.year)] }],
      'TDRC holds the year, and there is no TYER');
  }
  if (tags.genre !== undefined) text('TCON', tags.genre);
  for (const [field, id] of [['track', 'TRCK'], ['disc', 'TPOS']]) {
    if (tags[field] === undefined) continue;
    const values = texts(id);
    assert.equal(values.length, 1, `one ${id} frame`);
    // A frame that already held the values is kept as stored, so the parts
    // are compared as reading takes them: split at the first NUL or "/", and
    // trimmed.
    const stored = values[0].join('\0');
    const cut = stored.search(/[\0/]/);
    const number = (cut < 0 ? stored : stored.slice(0, cut)).trim();
    const total = cut < 0 ? undefined : stored.slice(cut + 1).trim();
    for (const [part, text] of positionParts(tags[field])) {
      assert.equal(part === 'number' ? number : total, text, `${id}: the ${part}`);
    }
  }
  if (tags.albumArtists?.length > 0) {
    assert.deepStrictEqual(texts('TPE2'), [[joined(tags.albumArtists)]], 'TPE2: the names joined');
    assert.deepStrictEqual(userTexts('ALBUMARTISTS'),
      tags.albumArtists.length > 1 ? [tags.albumArtists] : [],
      'TXXX ALBUMARTISTS: one value per name, none for a single one');
  }
  if (tags.comment !== undefined) {
    assert.deepStrictEqual(
      frames('COMM').filter((frame) => frame.desc === '')
        .map(({ lang, desc, text }) => ({ lang, desc, text })),
      [{ lang: 'XXX', desc: '', text: [tags.comment] }], 'COMM: language XXX, no description');
    const described = (tag) => (tag?.frames ?? []).filter((f) => f.id === 'COMM' && f.desc !== '')
      .map(({ lang, desc, text }) => ({ lang, desc, text }));
    assert.deepStrictEqual(described(after), described(before),
      'the COMM frames under a description (iTunes\' ones too) are kept');
    if (commentReadFromAlternate('id3', before)) {
      assert.deepStrictEqual(userTexts('COMMENT'), [], 'the TXXX comment it was read from goes');
    }
  }
  if (stored !== null) {
    const apic = frames('APIC').map((f) => [f.type, f.mime, f.desc, f.data]);
    // An ID3v2.2 picture's image format comes back as a MIME type.
    const mime = (text) => (before.version[1] === 2 ?
      { PNG: 'image/png', JPG: 'image/jpeg' }[text.toUpperCase()] ?? text : text);
    const kept = tags.allImages !== undefined ? [] : (before?.frames ?? [])
      .filter((f) => f.id === 'APIC' && f.type !== 3)
      .map((f) => [f.type, mime(f.mime), f.desc, f.data]);
    checkPictures(apic, newPictures(stored), kept, 'APIC frames');
  }
  // Frames of the other fields, when the tag read was 2.4 already (older
  // versions come back converted).
  if (before !== null && before.version[1] === 4) {
    const owned = ownedKeys('id3', touchedFields(tags), before);
    const untouched = (tag) => tag.frames.filter((f) => !owned.has(id3Key(f)))
      .map(({ id, text, desc, lang }) => ({ id, text, desc, lang }));
    assert.deepStrictEqual(untouched(after), untouched(before), 'the other frames as they were');
  }
}

// --- Vorbis comments ----------------------------------------------------------

function vorbisCheck(before, after, tags, stored, pictureStore) {
  const values = (name) => after.fields.filter(([key]) => key.toUpperCase() === name)
    .map(([, value]) => value);
  const single = [['title', 'TITLE'], ['album', 'ALBUM'], ['genre', 'GENRE'],
    ['comment', 'COMMENT']];
  for (const [field, name] of single) {
    if (tags[field] !== undefined) assert.deepStrictEqual(values(name), [tags[field]], name);
  }
  if (tags.artists?.length > 0) {
    assert.deepStrictEqual(values('ARTIST'), [joined(tags.artists)], 'ARTIST: the names joined');
    assert.deepStrictEqual(values('ARTISTS'), tags.artists.length > 1 ? tags.artists : [],
      'ARTISTS: one field per name, none for a single artist');
  }
  if (tags.year !== undefined) {
    assert.deepStrictEqual([values('YEAR'), values('DATE')],
      [[String(tags.year)], [String(tags.year)]], 'YEAR and DATE');
  }
  for (const [field, number, total, legacy] of [
    ['track', 'TRACKNUMBER', 'TRACKTOTAL', 'TOTALTRACKS'],
    ['disc', 'DISCNUMBER', 'DISCTOTAL', 'TOTALDISCS']]) {
    const given = tags[field];
    if (given?.no !== undefined) assert.deepStrictEqual(values(number), [String(given.no)], number);
    if (given?.of !== undefined) {
      assert.deepStrictEqual([values(total), values(legacy)], [[String(given.of)], []],
        `${total}, and no ${legacy}`);
    }
  }
  if (tags.albumArtists?.length > 0) {
    assert.deepStrictEqual(values('ALBUMARTIST'), [joined(tags.albumArtists)], 'ALBUMARTIST');
    assert.deepStrictEqual(values('ALBUMARTISTS'),
      tags.albumArtists.length > 1 ? tags.albumArtists : [], 'ALBUMARTISTS: one field per name');
  }
  if (tags.comment !== undefined && commentReadFromAlternate('vorbis', before)) {
    assert.deepStrictEqual(values('DESCRIPTION'), [], 'the DESCRIPTION it was read from goes');
  }
  if (stored !== null) {
    const native = (p) => [p.type, p.mime, p.desc, p.data];
    const list = pictureStore === 'blocks' ? after.blocks : after.fieldPictures;
    const beforePictures = before === null ? [] : [...before.blocks, ...before.fieldPictures];
    const kept = tags.allImages !== undefined ? [] :
      beforePictures.filter((p) => p.type !== 3).map(native);
    checkPictures(list.map(native), newPictures(stored), kept,
      pictureStore === 'blocks' ? 'picture blocks' : 'METADATA_BLOCK_PICTURE fields');
    const leftInFields = pictureStore === 'blocks' ? ['METADATA_BLOCK_PICTURE', 'COVERART'] :
      ['COVERART', 'COVERARTMIME'];
    for (const name of leftInFields) {
      assert.deepStrictEqual(values(name), [], `no ${name} field after a picture write`);
    }
  }
  if (before !== null) {
    const owned = ownedKeys('vorbis', touchedFields(tags), before);
    const untouched = (tag) => tag.fields.filter(([key]) => !owned.has(key.toUpperCase()));
    assert.deepStrictEqual(untouched(after), untouched(before), 'the other fields as they were');
    if (stored === null) {
      assert.deepStrictEqual(after.blocks, before.blocks, 'the picture blocks as they were');
    }
  }
}

// --- APE ------------------------------------------------------------------------

function apeCheck(before, after, tags) {
  const values = (...keys) => after.items.filter(([key]) => keys.includes(key.toLowerCase()))
    .map(([, kind, text]) => [kind, text]);
  for (const [field, key] of [['title', 'title'], ['album', 'album'], ['genre', 'genre'],
    ['comment', 'comment']]) {
    if (tags[field] !== undefined) {
      assert.deepStrictEqual(values(key), [['text', tags[field]]], `"${key}"`);
    }
  }
  if (tags.artists?.length > 0) {
    assert.deepStrictEqual(values('artist'), [['text', joined(tags.artists)]], '"Artist"');
    assert.deepStrictEqual(values('artists'),
      tags.artists.length > 1 ? [['text', tags.artists.join('\0')]] : [],
      '"Artists": the names separated by NUL');
  }
  if (tags.year !== undefined) {
    assert.deepStrictEqual(values('year'), [['text', String(tags.year)]], '"Year"');
  }
  for (const field of ['track', 'disc']) {
    if (tags[field] === undefined) continue;
    const found = values(field);
    assert.equal(found.length, 1, `one "${field}" item`);
    // The first of the item's values holds the number and the total.
    const [number, total] = found[0][1].split('\0')[0].split('/');
    for (const [part, text] of positionParts(tags[field])) {
      assert.equal(part === 'number' ? number : total, text, `"${field}": the ${part}`);
    }
  }
  if (tags.albumArtists?.length > 0) {
    assert.deepStrictEqual(values('album artist', 'albumartist'),
      [['text', joined(tags.albumArtists)]], '"Album Artist", and no ALBUMARTIST');
    assert.deepStrictEqual(values('album artists'),
      tags.albumArtists.length > 1 ? [['text', tags.albumArtists.join('\0')]] : [],
      '"Album Artists": the names separated by NUL');
  }
  // No pictures are stored: every item of the other fields (binary cover
  // items included) stays as it was.
  if (before !== null) {
    const owned = ownedKeys('ape', touchedFields(tags));
    const untouched = (tag) => tag.items.filter(([key]) => !owned.has(key.toLowerCase()));
    assert.deepStrictEqual(untouched(after), untouched(before), 'the other items as they were');
  }
}

// --- MP4 ilst -------------------------------------------------------------------

function mp4Check(before, after, tags, stored) {
  const item = (key) => after.items.find((entry) => entry.key.toLowerCase() === key);
  const texts = (key) => item(key)?.text ?? item(key)?.freeform?.map((value) => value.text);
  for (const [field, key] of [['title', '\u00a9nam'], ['album', '\u00a9alb'],
    ['comment', '\u00a9cmt']]) {
    if (tags[field] !== undefined) assert.deepStrictEqual(texts(key), [tags[field]], key);
  }
  if (tags.genre !== undefined) {
    assert.deepStrictEqual([texts('\u00a9gen'), after.gnre], [[tags.genre], []],
      '\u00a9gen, and no numeric gnre');
  }
  if (tags.artists?.length > 0) {
    assert.deepStrictEqual(texts('\u00a9art'), [joined(tags.artists)], '\u00a9ART: the names joined');
    assert.deepStrictEqual(texts('----:com.apple.itunes:artists'),
      tags.artists.length > 1 ? tags.artists : undefined,
      'the freeform ARTISTS: a data atom per name, none for a single artist');
  }
  if (tags.year !== undefined) {
    assert.deepStrictEqual(texts('\u00a9day'), [String(tags.year)], '\u00a9day');
  }
  for (const [field, key] of [['track', 'trkn'], ['disc', 'disk']]) {
    if (tags[field] === undefined) continue;
    const pairs = item(key)?.pairs ?? [];
    assert.equal(pairs.length, 1, `one ${key} pair`);
    for (const [part, text] of positionParts(tags[field])) {
      assert.equal(String(pairs[0][part === 'number' ? 0 : 1]), text, `${key}: the ${part}`);
    }
  }
  if (tags.albumArtists?.length > 0) {
    assert.deepStrictEqual(texts('aart'), [joined(tags.albumArtists)], 'aART');
    assert.deepStrictEqual(texts('----:com.apple.itunes:albumartists'),
      tags.albumArtists.length > 1 ? tags.albumArtists : undefined,
      'the freeform ALBUMARTISTS: a data atom per name');
  }
  if (stored !== null) {
    // covr keeps no type: every picture is a front cover, so a new cover
    // replaces them all.
    const expected = tags.allImages !== undefined || tags.image !== undefined ?
      stored.map((p) => ({ code: COVR_MIMES.has(p.mime) ? COVR_CODES[p.mime] : 0,
        data: b64(p.data) })) : [];
    assert.deepStrictEqual(after.covr, expected, 'covr: the pictures with their type codes');
  }
  if (before !== null) {
    const owned = ownedKeys('mp4', touchedFields(tags));
    const untouched = (tag) => tag.items.filter((entry) => !owned.has(entry.key.toLowerCase()));
    assert.deepStrictEqual(untouched(after), untouched(before), 'the other items as they were');
  }
}

const EMPTY = {
  id3: () => false,
  vorbis: (tag) => tag.fields.length === 0 && tag.blocks.length === 0,
  ape: (tag) => tag.items.length === 0,
  mp4: (tag) => tag.items.length === 0 && tag.covr.length === 0 && tag.gnre.length === 0,
};

// Checks mutagen's view of the primary tag after a write of `tags` (null:
// a clear). `before` and `after` are the "tag" members of the dumps.
function checkMutagenView(type, before, after, tags, stored) {
  if (tags === null) {
    assert.ok(after === null || EMPTY[type.tag](after),
      `the primary tag is gone or empty after a clear: ${JSON.stringify(after)}`);
    return;
  }
  assert.equal(after?.error, undefined, `mutagen cannot read the tag: ${after?.error}`);
  if (after === null) {
    // Only a write that stores nothing may leave no tag.
    const storing = touchedFields(tags).filter((field) => field !== 'pictures');
    const pictures = type.pictures === null ? [] : stored ?? [];
    assert.deepStrictEqual([storing, pictures], [[], []],
      'a write that stores fields leaves a tag');
    return;
  }
  if (type.tag === 'id3') id3Check(before, after, tags, stored);
  else if (type.tag === 'vorbis') vorbisCheck(before, after, tags, stored, type.pictures);
  else if (type.tag === 'ape') apeCheck(before, after, tags);
  else mp4Check(before, after, tags, stored);
}

// --- exiftool ---------------------------------------------------------------------

// exiftool's names of the fields, per tag format (compared in lower case,
// without spaces); the pictures' binary tag.
const EXIFTOOL_NAMES = {
  id3: { title: 'title', album: 'album', genre: 'genre', albumArtists: 'band',
    year: 'recordingtime', picture: 'picture' },
  vorbis: { title: 'title', album: 'album', genre: 'genre', albumArtists: 'albumartist',
    year: 'date', comment: 'comment', picture: 'picture' },
  ape: { title: 'title', album: 'album', genre: 'genre', albumArtists: 'albumartist',
    year: 'year', comment: 'comment' },
  mp4: { title: 'title', album: 'album', genre: 'genre', albumArtists: 'albumartist',
    year: 'contentcreatedate', comment: 'comment', picture: 'coverart' },
};

// exiftool's tags of the record's fields in any format (its primary groups
// also hold the stream's properties and the vendor string).
const FIELD_TAG = new RegExp('^(title|artists?|album|date|year|genre|track(number|total)?|' +
  'disc(number|total)?|disknumber|partofset|band|albumartist|comment|recordingtime|' +
  'contentcreatedate|userdefinedtext|picture|coverart)', 'i');

// The values of a tag name across the primary groups, copies included.
function exifValues(view, groups, name) {
  const found = [];
  for (const group of groups) {
    for (const [tag, values] of Object.entries(view?.[group] ?? {})) {
      // A language other than English follows the name ("Comment-xxx").
      const plain = tag.toLowerCase().replace(/ /g, '').replace(/-[a-z]{3}$/, '');
      if (plain === name) found.push(...values);
    }
  }
  return found;
}

function checkExiftoolView(type, beforeView, afterView, tags, expected) {
  const names = EXIFTOOL_NAMES[type.tag];
  const groups = type.exiftool;
  const values = (name) => exifValues(afterView, groups, name);
  if (groups === null) {
    // exiftool does not read this primary tag: the other tags only.
  } else if (tags === null) {
    const left = groups.flatMap((group) => Object.keys(afterView?.[group] ?? {}))
      .filter((tag) => FIELD_TAG.test(tag));
    assert.deepStrictEqual(left, [], 'exiftool finds no field of the primary tag after a clear');
  } else {
    for (const field of ['title', 'album', 'genre', 'year']) {
      if (tags[field] !== undefined) {
        assert.deepStrictEqual(values(names[field]), [String(tags[field])], `exiftool ${field}`);
      }
    }
    // How exiftool shows a list field of several names: each Vorbis field as
    // a value of its own (the last one first), the data atoms of an MP4 item
    // joined by "," and an APE item's values run together; of a TXXX frame
    // only the first value (mutagen checks the rest).
    const SHOWN = {
      id3: (list) => list.slice(0, 1),
      vorbis: (list) => [...list].sort(),
      mp4: (list) => [list.join(',')],
      ape: (list) => [list.join('')],
    };
    const listed = (desc) => {
      if (type.tag === 'vorbis') return values(desc.toLowerCase()).sort();
      if (type.tag !== 'id3') return values(desc.toLowerCase());
      const label = new RegExp(`^\\(${desc}\\) `, 'i');
      return values('userdefinedtext').filter((text) => label.test(text))
        .map((text) => text.replace(label, ''));
    };
    for (const [field, single, desc] of [['artists', 'artist', 'ARTISTS'],
      ['albumArtists', names.albumArtists, 'ALBUMARTISTS']]) {
      const list = tags[field];
      if (!(list?.length > 0)) continue;
      assert.deepStrictEqual(values(single), [joined(list)], `exiftool ${field}: the names joined`);
      assert.deepStrictEqual(listed(desc), list.length > 1 ? SHOWN[type.tag](list) : [],
        `exiftool ${field}: the list field`);
    }
    if (tags.comment !== undefined) {
      // Comments under a description show as "(description) text".
      const comments = values('comment').filter((text) => !/^\([^)]*\) /.test(text));
      assert.deepStrictEqual(comments, [tags.comment], 'exiftool comment');
    }
    if (names.picture !== undefined && touchedFields(tags).includes('pictures')) {
      // exiftool gives a binary value that looks like text as it stands.
      const data = (text) => (text.startsWith('base64:') ? text :
        `base64:${Buffer.from(text, 'utf8').toString('base64')}`);
      assert.deepStrictEqual(values(names.picture).map(data).sort(),
        (expected.allImages ?? []).map((p) => `base64:${b64(p.data)}`).sort(),
        'exiftool pictures');
    }
  }
  for (const group of type.secondary) {
    assert.deepStrictEqual(afterView?.[group], beforeView?.[group],
      `exiftool: the ${group} tag as it was`);
  }
}

module.exports = { checkMutagenView, checkExiftoolView, touchedFields };
