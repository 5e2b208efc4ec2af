'use strict';
// Turns mutagen's view of a primary tag (the JSON of mutagen_dump.py) into the
// tag record that reading must give, by the mapping rules of the add-on:
// first value wins, names from the list field one per value (or else one per
// single-value field value), never split at commas, the year rule, the number rule, "n/m" track and disc
// numbers, numeric genres, picture types and MIME names, front covers first.
// Where mutagen's view cannot decide a value (it merges frames, or the rules
// leave a case open), the expected value is ANY and the comparison ignores
// that place.

const ANY = Symbol('any value or none');

// Unicode White_Space (String.prototype.trim differs: it strips U+FEFF and
// keeps U+0085).
const WS = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f' +
  '\\u3000';
const trimWs = (text) => text.replace(new RegExp(`^[${WS}]+|[${WS}]+$`, 'g'), '');
const leadingWs = new RegExp(`^[${WS}]*`);

// The names of a list field and its single-value field: the list's values
// when it has any, else the single field's; a value is never split at
// commas. Artists written by earlier versions held the first name in the
// single field and every name joined by ", " as one list value, which is
// split again (`earlierJoin`).
function names(listed, single, { earlierJoin = false } = {}) {
  if (listed === ANY) return ANY;
  if (listed.length === 0) return single;
  if (earlierJoin && listed.length === 1 && single !== ANY && single.length > 0) {
    const pieces = (listed[0] ?? '').split(', ');
    if (pieces.length > 1 && pieces[0] === single[0]) return pieces;
  }
  return listed.map((text) => text ?? '');
}

function yearRule(text) {
  const digits = /^[0-9]{0,4}/.exec(text.replace(leadingWs, ''))[0];
  return digits.length === 4 ? Number(digits) : undefined;
}

function numberRule(text) {
  if (text === undefined || !/^\+?[0-9]+$/.test(text)) return undefined;
  const value = BigInt(text.replace('+', ''));
  return value <= 4294967295n ? Number(value) : undefined;
}

// The ID3v1 genre names, numbers 0 to 191.
const GENRES = [
  'Blues', 'Classic rock', 'Country', 'Dance', 'Disco', 'Funk', 'Grunge', 'Hip-Hop', 'Jazz',
  'Metal', 'New Age', 'Oldies', 'Other', 'Pop', 'R&B', 'Rap', 'Reggae', 'Rock', 'Techno',
  'Industrial', 'Alternative', 'Ska', 'Death metal', 'Pranks', 'Soundtrack', 'Euro-Techno',
  'Ambient', 'Trip-Hop', 'Vocal', 'Jazz & Funk', 'Fusion', 'Trance', 'Classical',
  'Instrumental', 'Acid', 'House', 'Game', 'Sound clip', 'Gospel', 'Noise', 'Alternative Rock',
  'Bass', 'Soul', 'Punk', 'Space', 'Meditative', 'Instrumental Pop', 'Instrumental Rock',
  'Ethnic', 'Gothic', 'Darkwave', 'Techno-Industrial', 'Electronic', 'Pop-Folk', 'Eurodance',
  'Dream', 'Southern Rock', 'Comedy', 'Cult', 'Gangsta', 'Top 40', 'Christian Rap', 'Pop/Funk',
  'Jungle', 'Native US', 'Cabaret', 'New Wave', 'Psychedelic', 'Rave', 'Show tunes', 'Trailer',
  'Lo-Fi', 'Tribal', 'Acid Punk', 'Acid Jazz', 'Polka', 'Retro', 'Musical', 'Rock ’n’ Roll',
  'Hard Rock', 'Folk', 'Folk-Rock', 'National Folk', 'Swing', 'Fast Fusion', 'Bebop', 'Latin',
  'Revival', 'Celtic', 'Bluegrass', 'Avantgarde', 'Gothic Rock', 'Progressive Rock',
  'Psychedelic Rock', 'Symphonic Rock', 'Slow rock', 'Big Band', 'Chorus', 'Easy Listening',
  'Acoustic', 'Humour', 'Speech', 'Chanson', 'Opera', 'Chamber music', 'Sonata', 'Symphony',
  'Booty bass', 'Primus', 'Porn groove', 'Satire', 'Slow jam', 'Club', 'Tango', 'Samba',
  'Folklore', 'Ballad', 'Power Ballad', 'Rhythmic Soul', 'Freestyle', 'Duet', 'Punk Rock',
  'Drum Solo', 'A cappella', 'Euro-House', 'Dance Hall', 'Goa music', 'Drum & Bass',
  'Club-House', 'Hardcore Techno', 'Terror', 'Indie', 'BritPop', 'Negerpunk', 'Polsk Punk',
  'Beat', 'Christian Gangsta Rap', 'Heavy Metal', 'Black Metal', 'Crossover',
  'Contemporary Christian', 'Christian rock', 'Merengue', 'Salsa', 'Thrash Metal', 'Anime',
  'Jpop', 'Synthpop', 'Abstract', 'Art Rock', 'Baroque', 'Bhangra', 'Big beat', 'Breakbeat',
  'Chillout', 'Downtempo', 'Dub', 'EBM', 'Eclectic', 'Electro', 'Electroclash', 'Emo',
  'Experimental', 'Garage', 'Global', 'IDM', 'Illbient', 'Industro-Goth', 'Jam Band',
  'Krautrock', 'Leftfield', 'Lounge', 'Math Rock', 'New Romantic', 'Nu-Breakz', 'Post-Punk',
  'Post-Rock', 'Psytrance', 'Shoegaze', 'Space Rock', 'Trop Rock', 'World Music',
  'Neoclassical', 'Audiobook', 'Audio theatre', 'Neue Deutsche Welle', 'Podcast', 'Indie-Rock',
  'G-Funk', 'Dubstep', 'Garage Rock', 'Psybient',
];

// Picture-type codes 1 to 20 in order; 0 and every other code are Other.
const PICTURE_TYPES = ['Icon', 'OtherIcon', 'CoverFront', 'CoverBack', 'Leaflet', 'Media',
  'LeadArtist', 'Artist', 'Conductor', 'Band', 'Composer', 'Lyricist', 'RecordingLocation',
  'DuringRecording', 'DuringPerformance', 'ScreenCapture', 'BrightFish', 'Illustration',
  'BandLogo', 'PublisherLogo'];
const picType = (code) => PICTURE_TYPES[code - 1] ?? 'Other';

const KNOWN_MIME = {
  'image/png': 'image/png',
  'image/jpeg': 'image/jpeg',
  'image/jpg': 'image/jpeg',
  'image/tiff': 'image/tiff',
  'image/bmp': 'image/bmp',
  'image/gif': 'image/gif',
};
const mimeName = (text) => KNOWN_MIME[text.toLowerCase()] ?? text;

function image(data, type, mimeType, description) {
  const result = { data: Buffer.from(data, 'base64'), picType: type };
  if (mimeType !== undefined) result.mimeType = mimeType;
  if (description !== undefined) result.description = description;
  return result;
}

// The record in declared order, without absent fields.
function record(fields) {
  const result = {};
  for (const key of ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists',
    'comment', 'disc', 'image', 'allImages']) {
    if (fields[key] !== undefined) result[key] = fields[key];
  }
  return result;
}

function position(no, of) {
  if (no === ANY || of === ANY) return ANY;
  if (no === undefined && of === undefined) return undefined;
  const result = {};
  if (no !== undefined) result.no = no;
  if (of !== undefined) result.of = of;
  return result;
}

function withPictures(fields, pictures) {
  if (pictures === ANY) return { ...fields, image: ANY, allImages: ANY };
  if (pictures.length === 0) return fields;
  const sorted = [...pictures.filter((p) => p.picType === 'CoverFront'),
    ...pictures.filter((p) => p.picType !== 'CoverFront')];
  return { ...fields, image: sorted[0].picType === 'CoverFront' ? sorted[0] : undefined,
    allImages: sorted };
}

// --- Vorbis comments ---------------------------------------------------------

function fromVorbis(tag) {
  const values = (...names) => tag.fields
    .filter(([key]) => names.includes(key.toUpperCase())).map(([, value]) => value);
  const first = (...names) => values(...names)[0];
  const years = values('YEAR');
  const dates = values('DATE');

  // Picture blocks, picture fields and COVERART fields: their order among
  // each other is not settled, so only one kind at a time is compared.
  const covers = values('COVERART');
  const coverMimes = values('COVERARTMIME');
  const kinds = [tag.blocks, tag.fieldPictures, covers].filter((list) => list.length > 0);
  let pictures = [];
  if (kinds.length > 1 || covers.length > 1) {
    pictures = ANY;
  } else if (covers.length === 1) {
    pictures = [image(covers[0], 'CoverFront',
      coverMimes.length > 0 ? mimeName(coverMimes[0]) : undefined)];
  } else {
    pictures = [...tag.blocks, ...tag.fieldPictures].map((p) => image(p.data, picType(p.type),
      p.mime === '' ? ANY : mimeName(p.mime), p.desc === '' ? undefined : p.desc));
  }

  // TRACKNUMBER=2/8: the number before the slash, and the total after it
  // unless a total field (with a number or not) gives it.
  const numberAndTotal = (numberName, ...totalNames) => {
    const totals = values(...totalNames);
    const totalFields = totals.length;
    const numbers = [];
    for (const value of values(numberName)) {
      const cut = value.indexOf('/');
      if (cut < 0) {
        numbers.push(value);
        continue;
      }
      numbers.push(trimWs(value.slice(0, cut)));
      if (totalFields === 0) totals.push(trimWs(value.slice(cut + 1)));
    }
    return position(numberRule(numbers[0]), numberRule(totals[0]));
  };
  const comments = values('COMMENT');

  const fields = {
    title: first('TITLE'),
    artists: names(values('ARTISTS'), values('ARTIST'), { earlierJoin: true }),
    album: first('ALBUM'),
    year: years.length > 0 ? yearRule(years[0]) : (dates.length > 0 ? yearRule(dates[0]) :
      undefined),
    genre: first('GENRE'),
    track: numberAndTotal('TRACKNUMBER', 'TRACKTOTAL', 'TOTALTRACKS'),
    albumArtists: names(values('ALBUMARTISTS'), values('ALBUMARTIST')),
    // ffmpeg and opusenc put the comment in DESCRIPTION.
    comment: comments.length > 0 ? comments[0] : first('DESCRIPTION'),
    disc: numberAndTotal('DISCNUMBER', 'DISCTOTAL', 'TOTALDISCS'),
  };
  return record(withPictures(fields, pictures));
}

// --- APE ---------------------------------------------------------------------

function fromApe(tag) {
  // Text values separated by NUL are items of their own; one trailing NUL
  // adds no empty value.
  const items = (...keys) => tag.items
    .filter(([key]) => keys.includes(key.toLowerCase()))
    .flatMap(([, kind, text]) => (kind === 'text' ?
      text.replace(/\0$/, '').split('\0').map((value) => ({ kind, text: value })) :
      [{ kind, text }]));
  const texts = (...keys) => items(...keys).map((item) => item.text ?? '');
  const firstText = (key) => {
    const [item] = items(key);
    return item?.kind === 'text' ? item.text : undefined;
  };
  const pair = (key) => {
    const text = firstText(key);
    if (text === undefined) return undefined;
    const slash = text.indexOf('/');
    return slash < 0 ? position(numberRule(text), undefined) :
      position(numberRule(text.slice(0, slash)), numberRule(text.slice(slash + 1)));
  };
  const year = firstText('year');
  return record({
    title: firstText('title'),
    artists: names(texts('artists'), texts('artist'), { earlierJoin: true }),
    album: firstText('album'),
    year: year === undefined ? undefined : yearRule(year),
    genre: firstText('genre'),
    track: pair('track'),
    albumArtists: names(texts('album artists'), texts('album artist', 'albumartist')),
    comment: firstText('comment'),
    disc: pair('disc'),
  });
}

// --- MP4 ilst ----------------------------------------------------------------

const ITUNES_ARTISTS = '----:com.apple.itunes:artists';
const ITUNES_ALBUM_ARTISTS = '----:com.apple.itunes:albumartists';
const COVER_MIME = { 13: 'image/jpeg', 14: 'image/png', 27: 'image/bmp', 12: 'image/gif' };

function fromMp4(tag) {
  const item = (key) => tag.items.find((entry) => entry.key.toLowerCase() === key);
  // The text values of an item; ANY when they are not all UTF-8 text.
  const texts = (key) => {
    const found = item(key);
    if (found === undefined) return [];
    const values = found.freeform ? found.freeform.map((value) => value.text) : found.text;
    return values !== undefined && values.every((value) => value !== null) ? values : ANY;
  };
  const firstText = (key) => {
    const values = texts(key);
    return values === ANY ? ANY : values[0];
  };
  const pair = (key) => {
    const [first] = item(key)?.pairs ?? [];
    if (first === undefined) return undefined;
    const [no, of] = first;
    return position(no === 0 ? undefined : no, of === 0 ? undefined : of);
  };
  let genre = firstText('\u00a9gen');
  if (tag.gnre.length > 0) {
    const n = tag.gnre[0];
    genre = genre !== undefined ? ANY : (n >= 1 && n <= 192 ? GENRES[n - 1] : undefined);
  }
  const day = firstText('\u00a9day');
  const year = day === ANY || day === undefined ? day : yearRule(day);
  // covr is the file's artwork: every picture a front cover.
  const pictures = tag.covr.map((c) => image(c.data, 'CoverFront',
    c.code === 0 ? undefined : (COVER_MIME[c.code] ?? ANY)));
  // Each data atom of an item is one value.
  return record(withPictures({
    title: firstText('\u00a9nam'),
    artists: names(texts(ITUNES_ARTISTS), texts('\u00a9art'), { earlierJoin: true }),
    album: firstText('\u00a9alb'),
    year,
    genre,
    track: pair('trkn'),
    albumArtists: names(texts(ITUNES_ALBUM_ARTISTS), texts('aart')),
    comment: firstText('\u00a9cmt'),
    disc: pair('disk'),
  }, pictures));
}

// --- ID3v2 -------------------------------------------------------------------

// ID3v2.2 identifiers as mutagen reports them (it renames them on loading).
const V22_IDS = { TT2: 'TIT2', TAL: 'TALB', TYE: 'TYER', TCO: 'TCON', TRK: 'TRCK', TP2: 'TPE2',
  COM: 'COMM', TPA: 'TPOS', PIC: 'APIC', TXX: 'TXXX', TDA: 'TDAT' };

// A genre value: a number below 192 of at most three characters (digits
// after an optional "+") names an ID3v1 genre; RX and CR are Remix and Cover.
function resolveGenre(value) {
  const number = /^\+?([0-9]+)$/.exec(value);
  if (number && Number(number[1]) < 192 && number[1].length <= 3) {
    // Whether a "+" counts towards the three characters is open.
    return value.length <= 3 ? GENRES[Number(number[1])] : ANY;
  }
  if (value === 'RX') return 'Remix';
  if (value === 'CR') return 'Cover';
  return value;
}

// The first genre item: a leading reference such as (17) is a value of its
// own. "((" (an escaped parenthesis) and "()" are left open.
function firstGenre(texts) {
  const [text] = texts;
  if (text === undefined) return undefined;
  const reference = /^\(([^)]*)\)/.exec(text);
  if (text.startsWith('((') || reference?.[1] === '') return ANY;
  return resolveGenre(reference ? reference[1] : text);
}

function fromId3(tag) {
  const v24 = tag.version[1] === 4;
  const normalId = (raw) => V22_IDS[raw] ?? raw;
  // The frames of one kind, or ANY where mutagen's list differs from the
  // stored frames (it merges frames of the same kind and description and
  // drops frames it cannot parse): then the order of the items is unknown.
  const frames = (id) => {
    const found = tag.frames.filter((frame) => frame.id === id);
    const stored = tag.rawIds?.filter((raw) => normalId(raw) === id).length;
    return stored === found.length ? found : ANY;
  };
  // The values of text frames; several values in one frame are separate
  // items in ID3v2.4 and an open case in earlier versions.
  const texts = (id, keep = () => true) => {
    const found = frames(id);
    if (found === ANY) return ANY;
    const kept = found.filter(keep);
    return !v24 && kept.some((frame) => frame.text.length > 1) ? ANY :
      kept.flatMap((frame) => frame.text);
  };
  const first = (values) => (values === ANY ? ANY : values[0]);

  // The recording date from the stored text: mutagen rewrites time stamps.
  const dates = (id) => (tag.rawDates ?? []).filter((frame) => normalId(frame.id) === id);
  const [date] = dates(v24 ? 'TDRC' : 'TYER');
  let year;
  if (tag.rawDates === null || dates(v24 ? 'TYER' : 'TDRC').length > 0) {
    year = ANY;
  } else if (date !== undefined) {
    year = date.text === null || (!v24 && date.text.length > 1) ? ANY : yearRule(date.text[0]);
  }

  const pair = (id) => {
    const found = frames(id);
    if (found === ANY) return ANY;
    if (found.length === 0) return undefined;
    const text = found[0].text.join('\u0000');
    const cut = text.search(/[\u0000/]/);
    const no = numberRule(trimWs(cut < 0 ? text : text.slice(0, cut)));
    return position(no, cut < 0 ? undefined : numberRule(trimWs(text.slice(cut + 1))));
  };

  const apic = frames('APIC');
  const descs = apic === ANY ? [] : apic.map((frame) => frame.desc.replace(/ +$/, ''));
  const pictures = apic === ANY ? ANY : apic.map((frame, i) => image(frame.data,
    picType(frame.type),
    // ID3v2.2 stores a three-letter image format; how it is named is open.
    tag.version[1] === 2 ? ANY : mimeName(frame.mime),
    // mutagen appends spaces to tell equal descriptions apart; an empty
    // description may come back as none or as an empty text.
    descs[i] === '' || descs.filter((d) => d === descs[i]).length > 1 ? ANY : frame.desc));

  const genres = texts('TCON');
  // The plain comment (no description, any language); else the first one
  // under a description that is not one of iTunes' machine comments
  // (iTunNORM, iTunSMPB, ...); else ffmpeg's TXXX "comment".
  const comments = frames('COMM');
  const userTexts = frames('TXXX');
  const described = (desc) => (frame) => frame.desc.toUpperCase() === desc;
  let comment = ANY;
  if (comments !== ANY && userTexts !== ANY) {
    const source = comments.find((frame) => frame.desc === '') ??
      comments.find((frame) => !frame.desc.startsWith('iTun'));
    comment = source !== undefined ? first(texts('COMM', (frame) => frame === source)) :
      first(texts('TXXX', described('COMMENT')));
  }
  // TXXX ARTISTS when there is such a frame; else one artist per TPE1 value.
  const userList = (desc) => (userTexts === ANY ? ANY : texts('TXXX', described(desc)));
  const artists = names(userList('ARTISTS'), texts('TPE1'), { earlierJoin: true });
  return record(withPictures({
    title: first(texts('TIT2')),
    artists,
    album: first(texts('TALB')),
    year,
    genre: genres === ANY ? ANY : firstGenre(genres),
    track: pair('TRCK'),
    albumArtists: names(userList('ALBUMARTISTS'), texts('TPE2')),
    comment,
    disc: pair('TPOS'),
  }, pictures));
}

const MAPPERS = { vorbis: fromVorbis, ape: fromApe, mp4: fromMp4, id3: fromId3 };

// The record that reading must give for a dumped file; {} without a tag.
function expectedRecord(dump) {
  if (dump.tag === null) return {};
  return MAPPERS[dump.tag.kind](dump.tag);
}

// A copy of `actual` in which every place that `expected` leaves open holds
// ANY as well, so that a deep comparison checks the rest.
function maskOpen(actual, expected) {
  if (expected === ANY) return ANY;
  if (Buffer.isBuffer(expected) || expected === null || typeof expected !== 'object' ||
    actual === null || typeof actual !== 'object') {
    return actual;
  }
  if (Array.isArray(expected)) {
    return Array.isArray(actual) && actual.length === expected.length ?
      actual.map((value, i) => maskOpen(value, expected[i])) : actual;
  }
  const result = {};
  for (const key of Object.keys(actual)) result[key] = maskOpen(actual[key], expected[key]);
  for (const key of Object.keys(expected)) if (expected[key] === ANY) result[key] = ANY;
  return result;
}

module.exports = { ANY, expectedRecord, maskOpen };
