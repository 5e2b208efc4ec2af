'use strict';
// The tagsmith command-line tool (bin/tagsmith.js), run as a user runs it: a
// table of command lines, each in a folder of its own with fresh copies of
// the files, with its exit status, what it prints, and the commands that
// then show what it changed; then the pieces whose behaviour a table cannot
// show (the bound on calls in flight, the progress line on a terminal).

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { addon, fixture, root } = require('./support/addon.js');
const { anotherUser, packageCopy } = require('./support/another_user.js');
const { parseCommandLine } = require('../../bin/cli/arguments.js');
const { commands, defaultJobs } = require('../../bin/cli/commands.js');
const { extensionFor } = require('../../bin/cli/pictures.js');
const { runInOrder } = require('../../bin/cli/run_files.js');

const BIN = path.join(root, 'bin', 'tagsmith.js');

// One file of each of the twelve types, in a folder walked by --recursive,
// with the title each has before a run. notes.txt is no audio and is skipped.
const ALBUM = [
  ['album/01.mp3', 'mp3/v24-full.mp3', 'Full Title'],
  ['album/02.FLAC', 'flac/full-tags.flac', 'Grüße aus Köln ☃'],
  ['album/03.aac', 'aac/untagged.aac', undefined],
  ['album/04.wav', 'wav/id3-chunk-by-mutagen.wav', 'Full Title'],
  ['album/05.aif', 'aiff/id3-chunk-by-ffmpeg.aiff', 'FF Title'],
  ['album/06.ape', 'ape/v3990-tags.ape', 'APE Title'],
  ['album/07.mpc', 'mpc/sv8-tags.mpc', 'APE Title'],
  ['album/08.wv', 'wv/tags.wv', 'WavPack Title'],
  ['album/09.ogg', 'ogg/tags.ogg', 'Ogg Title'],
  ['album/10.opus', 'opus/tags-and-pictures.opus', 'Opus Title'],
  ['album/11.spx', 'speex/tags.spx', 'Speex Title'],
  ['album/disc 2/12.m4a', 'm4a/tags-moov-last.m4a', 'MP4 Title ✓'],
];
const ALBUM_FILES = ALBUM.map(([name]) => name);

// The files of every run's folder, as copies under short names.
const inputs = {
  'sample.mp3': path.join(root, 'samples', 'sample.mp3'),
  'full.flac': fixture('flac/full-tags.flac'),
  'tags.m4a': fixture('m4a/tags-moov-last.m4a'),
  'tags.wav': fixture('wav/id3-chunk-by-mutagen.wav'),
  'tags.aiff': fixture('aiff/id3-chunk-by-ffmpeg.aiff'),
  'untagged.aac': fixture('aac/untagged.aac'),
  // Audio over several pages, so that the pages after the new header pages
  // are renumbered.
  'pages.ogg': fixture('ogg/several-audio-pages.ogg'),
  'pages.opus': fixture('opus/several-audio-pages-padded.opus'),
  'pages.spx': fixture('speex/several-audio-pages.spx'),
  'tags.ape': fixture('ape/v3990-tags.ape'),
  'tags.mpc': fixture('mpc/sv8-tags.mpc'),
  'tags.wv': fixture('wv/tags.wv'),
  'pictures.flac': fixture('flac/pictures-back-artist-front-front.flac'),
  'webp.mp3': fixture('mp3/apic-mime-webp.mp3'),
  'other-only.mp3': fixture('mp3/apic-only-other.mp3'),
  'text.txt': fixture('misc/text.txt'),
  'red.png': fixture('misc/red-8x8.png'),
  'green.png': fixture('misc/green-8x8.png'),
  'read-only.mp3': fixture('mp3/v24-full.mp3'),
  ...Object.fromEntries(ALBUM.map(([name, source]) => [name, fixture(source)])),
  'album/notes.txt': fixture('misc/text.txt'),
};

// Every test works in a folder of its own under `scratch`, so that a run that
// writes never changes the files another test reads. The folders are open to
// other users for the rows that run as one.
let scratch;
let folders = 0;
// Root ignores file permissions: a run that must meet them goes through
// setpriv as another user when the tests run as root, with a copy of the
// package that user may read (the checkout may be in a private folder).
const otherUser = anotherUser();
let otherBin = BIN;
before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-cli-'));
  fs.chmodSync(scratch, 0o755);
  if (otherUser.command.length > 0) otherBin = packageCopy(path.join(scratch, 'package')).bin;
});
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function newWork() {
  const work = path.join(scratch, String(folders++));
  for (const [name, source] of Object.entries(inputs)) {
    const copy = path.join(work, name);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.copyFileSync(source, copy);
    // Readable by the other user whatever the checkout's modes and umask.
    fs.chmodSync(copy, 0o644);
    for (let dir = path.dirname(copy); dir !== scratch; dir = path.dirname(dir)) {
      fs.chmodSync(dir, 0o755);
    }
  }
  fs.chmodSync(path.join(work, 'read-only.mp3'), 0o444);
  // Other names of full.flac.
  fs.symlinkSync('full.flac', path.join(work, 'link.flac'));
  fs.linkSync(path.join(work, 'full.flac'), path.join(work, 'hard.flac'));
  return work;
}

function run(args, { cwd, user } = {}) {
  const other = user === 'other';
  if (other && otherUser.problem !== null) assert.fail(otherUser.problem);
  const prefix = other ? otherUser.command : [];
  const [command, ...rest] = [...prefix, process.execPath, other ? otherBin : BIN, ...args];
  return new Promise((resolve, reject) => {
    const child = spawn(command, rest, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    const stdout = [];
    const stderr = [];
    child.stdout.on('data', (chunk) => stdout.push(chunk));
    child.stderr.on('data', (chunk) => stderr.push(chunk));
    child.on('error', reject);
    child.on('close', (status, signal) =>
      resolve({
        status,
        signal,
        stdoutBytes: Buffer.concat(stdout),
        stdout: Buffer.concat(stdout).toString(),
        stderr: Buffer.concat(stderr).toString(),
      }),
    );
  });
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const snapshot = (work, names) => names.map((name) => fs.readFileSync(path.join(work, name)));

// The tools below were not built with the add-on; under the sanitizer run
// they must not inherit its preloaded runtime.
const toolEnv = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => !/^(LD_PRELOAD|ASAN_|UBSAN_)/.test(name)),
);

// A tool the independent checks need: CI installs it, so there its absence is
// a broken set-up; elsewhere the check is skipped with a note.
function haveTool(command, args, t) {
  const probe = spawnSync(command, args, { env: toolEnv });
  if (probe.status === 0) return true;
  const problem = `${command} is not usable (${probe.error?.message ?? probe.stderr})`;
  if (process.env.CI) assert.fail(`${problem}; CI installs it for the checks of written files`);
  t.diagnostic(`${problem}: the independent check is skipped`);
  return false;
}

// Runs a tool to its end: { status, stdout (bytes), stderr (text) }.
function tool(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: toolEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    const stdout = [];
    const stderr = [];
    child.stdout.on('data', (chunk) => stdout.push(chunk));
    child.stderr.on('data', (chunk) => stderr.push(chunk));
    child.on('error', reject);
    child.on('close', (status) =>
      resolve({ status, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr).toString() }),
    );
  });
}

// What ffprobe and ffmpeg see in a file: the tags of the file and of its
// audio stream (keys in lower case with "_" for " ", a number and its total
// as "N/M" in decimal), the bytes of its attached picture (null without one),
// and the MD5 of its decoded audio (or why there is none).
async function ffmpegView(file) {
  const [probe, picture, audio] = await Promise.all([
    tool('ffprobe', [
      ...['-v', 'error', '-show_entries', 'format_tags:stream=codec_type:stream_tags'],
      ...['-of', 'json', file],
    ]),
    tool('ffmpeg', [
      ...['-v', 'error', '-i', file, '-map', '0:v:0?', '-c', 'copy', '-f', 'image2pipe', '-'],
    ]),
    tool('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 'md5', '-']),
  ]);
  assert.equal(probe.status, 0, `ffprobe ${file}: ${probe.stderr}`);
  const { format, streams } = JSON.parse(probe.stdout);
  const audioTags = streams.filter((s) => s.codec_type === 'audio').map((s) => s.tags ?? {});
  const tags = {};
  for (const [key, value] of Object.entries(Object.assign({}, ...audioTags, format.tags))) {
    tags[key.toLowerCase().replace(/ /g, '_')] = value;
  }
  for (const [number, totals] of [
    ['track', ['tracktotal', 'totaltracks']],
    ['disc', ['disctotal', 'totaldiscs']],
  ]) {
    if (tags[number] === undefined) continue;
    const total = totals.map((key) => tags[key]).find((value) => value !== undefined);
    const [no, of = total] = tags[number].split('/');
    // Written as numbers: "01" is 1.
    const decimal = (text) => (/^[0-9]+$/.test(text) ? String(Number(text)) : text);
    tags[number] = of === undefined ? decimal(no) : `${decimal(no)}/${decimal(of)}`;
  }
  return {
    tags,
    picture: picture.status === 0 && picture.stdout.length > 0 ? picture.stdout : null,
    audio: audio.status === 0 ? audio.stdout.toString().trim() : `no audio: ${audio.stderr}`,
  };
}

// The primary tag of each file as mutagen reads it (tests/js/support/mutagen_dump.py).
const PYTHON = '/usr/bin/python3';
async function mutagenView(files) {
  const dump = await tool(PYTHON, [path.join(__dirname, 'support', 'mutagen_dump.py'), ...files]);
  assert.equal(dump.status, 0, `mutagen_dump.py: ${dump.stderr}`);
  return JSON.parse(dump.stdout);
}

// A primary tag that mutagen finds absent, or present without a single
// field, frame, atom or picture.
function assertEmptyForMutagen({ path: file, tag }) {
  if (tag === null) return;
  assert.equal(tag.error, undefined, `${file}: mutagen: ${tag.error}`);
  for (const list of ['frames', 'fields', 'blocks', 'fieldPictures', 'atoms', 'items', 'covr']) {
    assert.deepEqual(tag[list] ?? [], [], `${file}: mutagen sees ${list}`);
  }
}

// The sample that ships in the package, as `read` prints it.
const SAMPLE_COVER = {
  picType: 'CoverFront',
  mimeType: 'image/jpeg',
  description: 'Front cover',
  size: 693,
  sha256: '4b478de9c327',
};
const SAMPLE_TAGS = {
  title: 'A440',
  artists: ['Tuning Fork', 'Sine Wave'],
  album: 'tagsmith samples',
  year: 2026,
  genre: 'Ambient',
  track: { no: 1, of: 1 },
  albumArtists: ['tagsmith'],
  comment: 'One second of a 440 Hz sine, tagged by eyeD3',
  disc: { no: 1, of: 1 },
  image: SAMPLE_COVER,
  allImages: [SAMPLE_COVER],
};

// green.png as `read` shows it once --cover or --set stored it.
const GREEN_COVER = {
  picType: 'CoverFront',
  mimeType: 'image/png',
  size: 94,
  sha256: 'c8cb4f0302be',
};

// Every field option, the record `read` then prints, and the fields ffprobe
// then sees.
const EVERY_FIELD = [
  ...['--title', 'T', '--artist', 'A', '--artist', 'B', '--album', 'L', '--year', '1999'],
  ...['--genre', 'G', '--track', '7/12', '--disc', '1/2', '--album-artist', 'X'],
  ...['--comment', 'C', '--cover', 'green.png'],
];
const EVERY_FIELD_TAGS = {
  title: 'T',
  artists: ['A', 'B'],
  album: 'L',
  year: 1999,
  genre: 'G',
  track: { no: 7, of: 12 },
  albumArtists: ['X'],
  comment: 'C',
  disc: { no: 1, of: 2 },
  image: GREEN_COVER,
  allImages: [GREEN_COVER],
};
const EVERY_FIELD_FFMPEG = {
  title: 'T',
  artist: 'A, B',
  album: 'L',
  date: '1999',
  genre: 'G',
  track: '7/12',
  disc: '1/2',
  album_artist: 'X',
  comment: 'C',
};
const PICTURE_TYPES = [
  'sample.mp3',
  'untagged.aac',
  'tags.wav',
  'tags.aiff',
  'full.flac',
  'pages.ogg',
  'pages.opus',
  'pages.spx',
  'tags.m4a',
];
// The APE tag stores no pictures and the year as Year, not as a date.
const APE_TYPES = ['tags.ape', 'tags.mpc', 'tags.wv'];
const without = (record, ...keys) =>
  Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));
const EVERY_FIELD_APE_TAGS = without(EVERY_FIELD_TAGS, 'image', 'allImages');
const EVERY_FIELD_APE_FFMPEG = { ...without(EVERY_FIELD_FFMPEG, 'date'), year: '1999' };
// How ffprobe shows the list of names: every Vorbis field joined by ";", and
// of an ID3v2 TXXX frame, an APE item or an MP4 atom only the first value
// (mutagen checks the others).
const ffmpegArtists = (file) => {
  if (/\.(flac|ogg|opus|spx)$/.test(file)) return 'A;B';
  return 'A';
};
const withArtists = (file, tags) => ({ ...tags, artists: ffmpegArtists(file) });

// A tag emptied by `clear`: FLAC and MP4 keep an empty tag, whose artist
// lists read as empty; the ID3v2 types keep none.
function assertCleared(tags) {
  for (const [field, value] of Object.entries(tags)) {
    assert.deepEqual(value, [], `${field} after clear`);
  }
}

const OPEN_MISSING = 'GenericFailure: Failed to open file: No such file or directory (os error 2)';
const READ_MISSING = 'GenericFailure: Failed to read file: No such file or directory (os error 2)';
const NOT_AUDIO = 'GenericFailure: Failed to read audio file';
const OPEN_DENIED = 'GenericFailure: Failed to open file: Permission denied (os error 13)';
const WRITE_DENIED = 'GenericFailure: Failed to write file: Permission denied (os error 13)';

const usage = (message, command) =>
  `tagsmith: ${message}\nTry 'tagsmith ${command ? command + ' ' : ''}--help'.\n`;
const readOf = (files, tags) => ({
  args: ['read', ...files],
  status: 0,
  json: files.map((file) => ({ file, tags: typeof tags === 'function' ? tags(file) : tags })),
  stderr: `tagsmith read: ${files.length === 1 ? '1 file' : `${files.length} files`} read\n`,
});

// Each row: the arguments, the exit status, the stderr text, and either the
// parsed JSON of stdout (`json`) or its text (`stdout`); `user: 'other'` runs
// it as a user who may not write the files. `then` lists further command
// lines, checked the same way, that show what the run changed. `unchanged`
// lists the files that must stay byte for byte as they were, `absent` those
// that must not exist afterwards, `sameBytes` pairs of files that must be
// equal. `ffmpeg` gives, for each file, what ffprobe and ffmpeg must see in
// it afterwards: the listed tags (undefined for one that must be missing),
// the attached picture (the name of a file of the folder with its bytes, null
// for none, or when not given the input's), and always the input's audio.
// `mutagenEmpty` lists files whose primary tag mutagen must find empty or
// missing.
const table = [
  {
    name: 'read of the shipped sample',
    args: ['read', 'sample.mp3'],
    status: 0,
    json: [{ file: 'sample.mp3', tags: SAMPLE_TAGS }],
    stderr: 'tagsmith read: 1 file read\n',
  },
  {
    name: 'read of several files keeps their order; pictures are summarised',
    args: ['read', 'webp.mp3', 'sample.mp3'],
    status: 0,
    json: [
      {
        file: 'webp.mp3',
        tags: (tags) => {
          assert.deepEqual(tags.image, {
            picType: 'CoverFront',
            mimeType: 'image/webp',
            description: 'webp',
            size: 207,
            sha256: '078dc11ad92e',
          });
        },
      },
      { file: 'sample.mp3', tags: SAMPLE_TAGS },
    ],
    stderr: 'tagsmith read: 2 files read\n',
  },
  {
    name: 'read of a missing file',
    args: ['read', 'missing.mp3'],
    status: 1,
    json: [],
    stderr: `tagsmith: missing.mp3: ${OPEN_MISSING}\ntagsmith read: 1 file, 0 read, 1 failed\n`,
  },
  {
    name: 'read of a file that is no audio',
    args: ['read', 'text.txt'],
    status: 1,
    json: [],
    stderr: `tagsmith: text.txt: ${NOT_AUDIO}\ntagsmith read: 1 file, 0 read, 1 failed\n`,
  },
  {
    name: 'read goes on past a failed file and prints the others',
    args: ['read', 'missing.mp3', 'sample.mp3', 'text.txt'],
    status: 1,
    json: [{ file: 'sample.mp3', tags: SAMPLE_TAGS }],
    stderr:
      `tagsmith: missing.mp3: ${OPEN_MISSING}\n` +
      `tagsmith: text.txt: ${NOT_AUDIO}\n` +
      'tagsmith read: 3 files, 1 read, 2 failed\n',
  },
  {
    name: 'read of a directory without --recursive',
    args: ['read', 'album'],
    status: 1,
    json: [],
    stderr:
      'tagsmith: album: is a directory (give --recursive to take its audio files)\n' +
      'tagsmith read: 1 file, 0 read, 1 failed\n',
  },
  {
    name: 'read --recursive takes the audio files by name, in name order, and skips the rest',
    args: ['read', '--recursive', 'album'],
    status: 0,
    json: ALBUM.map(([file, , title]) => ({
      file,
      tags: (tags) => assert.equal(tags.title, title),
    })),
    stderr: `tagsmith read: ${ALBUM.length} files read\n`,
  },
  {
    name: 'read with an unknown option',
    args: ['read', '--bogus', 'sample.mp3'],
    status: 2,
    stdout: '',
    stderr: usage('unknown option --bogus', 'read'),
  },
  {
    name: 'read without a file',
    args: ['read'],
    status: 2,
    stdout: '',
    stderr: usage('no file given', 'read'),
  },
  {
    name: 'read --pictures naming a regular file',
    args: ['read', '--pictures', 'text.txt', 'sample.mp3'],
    status: 2,
    stdout: '',
    stderr: (text) => assert.match(text, /^tagsmith: cannot use text\.txt for --pictures: EEXIST/),
  },
  { name: 'no command', args: [], status: 2, stdout: '', stderr: usage('no command given') },
  {
    name: 'an unknown command',
    args: ['frobnicate', 'sample.mp3'],
    status: 2,
    stdout: '',
    stderr: usage("unknown command 'frobnicate'"),
  },
  {
    name: 'bad --jobs',
    args: ['clear', '-j', '0', 'x.mp3'],
    status: 2,
    stdout: '',
    stderr: usage("--jobs must be a whole number from 1 to 256, not '0'", 'clear'),
  },

  // write: the argument handling; a usage error touches no file.
  {
    name: 'write with no field',
    args: ['write', 'sample.mp3'],
    status: 2,
    stdout: '',
    stderr: usage('nothing to write: give at least one field option', 'write'),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'write without a file',
    args: ['write', '--title', 'T'],
    status: 2,
    stdout: '',
    stderr: usage('no file given', 'write'),
  },
  {
    name: 'write with a year that is no number',
    args: ['write', 'sample.mp3', '--year', '20x6'],
    status: 2,
    stdout: '',
    stderr: usage("--year must be a whole number 0 or more, not '20x6'", 'write'),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'write with a track total that is no number',
    args: ['write', 'sample.mp3', '--track', '3/x'],
    status: 2,
    stdout: '',
    stderr: usage("the total of --track must be a whole number 0 or more, not 'x'", 'write'),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'write with a disc of neither number nor total',
    args: ['write', 'sample.mp3', '--disc', '/'],
    status: 2,
    stdout: '',
    stderr: usage("--disc wants N, N/M or /M, not '/'", 'write'),
  },
  {
    name: 'write with a value option at the end',
    args: ['write', 'sample.mp3', '--album'],
    status: 2,
    stdout: '',
    stderr: usage('option --album needs a value', 'write'),
  },
  {
    name: 'write with a flag given a value',
    args: ['write', 'sample.mp3', '--recursive=yes', '--title', 'T'],
    status: 2,
    stdout: '',
    stderr: usage('option --recursive takes no value', 'write'),
  },
  {
    name: 'write with an unknown option',
    args: ['write', 'sample.mp3', '--title', 'T', '--lyrics', 'la'],
    status: 2,
    stdout: '',
    stderr: usage('unknown option --lyrics', 'write'),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'write with a cover that cannot be read',
    args: ['write', 'sample.mp3', '--title', 'T', '--cover', 'missing.png'],
    status: 2,
    stdout: '',
    stderr: (text) =>
      assert.match(text, /^tagsmith: cannot read the picture of --cover: ENOENT: .*missing\.png/),
    unchanged: ['sample.mp3'],
  },

  {
    name: 'write --remove of a field it does not know',
    args: ['write', 'sample.mp3', '--remove', 'lyrics'],
    status: 2,
    stdout: '',
    stderr: usage(
      '--remove takes a field name (title, artists, artist, album, year, genre, track, ' +
        "albumArtists, album-artist, comment, disc, image, cover, allImages), not 'lyrics'",
      'write',
    ),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'write --remove of a field that another option sets',
    args: ['write', 'sample.mp3', '--cover', 'green.png', '--remove', 'image'],
    status: 2,
    stdout: '',
    stderr: usage('--remove image and --cover name the same field', 'write'),
    unchanged: ['sample.mp3'],
  },

  // write: files changed.
  {
    name: 'write of every field into one file of each type whose tag stores pictures',
    args: ['write', ...PICTURE_TYPES, ...EVERY_FIELD],
    status: 0,
    stdout: '',
    stderr: `tagsmith write: ${PICTURE_TYPES.length} files written\n`,
    then: [readOf(PICTURE_TYPES, EVERY_FIELD_TAGS)],
    ffmpeg: Object.fromEntries(
      PICTURE_TYPES.map((file) => [file, { tags: withArtists(file, EVERY_FIELD_FFMPEG),
        picture: 'green.png' }]),
    ),
  },
  {
    name: 'write of every field into one file of each APE-tagged type, which stores no picture',
    args: ['write', ...APE_TYPES, ...EVERY_FIELD],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 3 files written\n',
    then: [readOf(APE_TYPES, EVERY_FIELD_APE_TAGS)],
    // The pictures the files held as APE items stay as they were.
    ffmpeg: Object.fromEntries(APE_TYPES.map((file) =>
      [file, { tags: withArtists(file, EVERY_FIELD_APE_FFMPEG) }])),
  },
  {
    name: 'write of one file under three names, through a link and a hard link',
    args: ['write', 'full.flac', 'link.flac', 'hard.flac', ...EVERY_FIELD],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 3 files written\n',
    then: [readOf(['full.flac', 'link.flac', 'hard.flac'], EVERY_FIELD_TAGS)],
    ffmpeg: { 'full.flac': { tags: withArtists('full.flac', EVERY_FIELD_FFMPEG),
      picture: 'green.png' } },
  },
  {
    name: 'write merges: the fields not given, and the part of a position not given, stay',
    args: ['write', 'sample.mp3', '--title', 'New', '--track', '/9', '--disc', '3'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 1 file written\n',
    then: [
      readOf(['sample.mp3'], {
        ...SAMPLE_TAGS,
        title: 'New',
        track: { no: 1, of: 9 },
        disc: { no: 3, of: 1 },
      }),
    ],
    ffmpeg: { 'sample.mp3': { tags: { title: 'New', album: 'tagsmith samples', track: '1/9' } } },
  },
  {
    name: 'write --remove takes fields away; the others, and the fields given, stay',
    args: ['write', 'sample.mp3', '--remove', 'comment', '--remove', 'cover', '--title', 'T',
      '--remove', 'artist'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 1 file written\n',
    then: [
      readOf(['sample.mp3'], {
        ...without(SAMPLE_TAGS, 'comment', 'image', 'allImages'),
        title: 'T',
        artists: [],
      }),
    ],
    ffmpeg: {
      'sample.mp3': {
        tags: { title: 'T', album: 'tagsmith samples', artist: undefined, artists: undefined,
          comment: undefined },
        picture: null,
      },
    },
  },
  {
    name: 'write --remove on files of three tag formats',
    args: ['write', 'full.flac', 'tags.m4a', 'tags.wv', '--remove', 'album', '--remove', 'track',
      '--remove', 'allImages', '--remove', 'albumArtists'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 3 files written\n',
    then: [
      {
        args: ['read', 'full.flac', 'tags.m4a', 'tags.wv'],
        status: 0,
        json: ['full.flac', 'tags.m4a', 'tags.wv'].map((file) => ({
          file,
          tags: (tags) => {
            assert.ok(tags.title, `${file} keeps its title`);
            assert.ok(tags.disc, `${file} keeps its disc`);
            assert.deepEqual(tags.albumArtists, [], file);
            for (const field of ['album', 'track', 'image', 'allImages']) {
              assert.equal(tags[field], undefined, `${file}: ${field}`);
            }
          },
        })),
        stderr: 'tagsmith read: 3 files read\n',
      },
    ],
    // The APE tag stores no pictures: the binary cover item stays.
    ffmpeg: {
      'full.flac': { tags: { album: undefined, track: undefined, album_artist: undefined },
        picture: null },
      'tags.m4a': { tags: { album: undefined, track: undefined, album_artist: undefined } },
      'tags.wv': { tags: { album: undefined, track: undefined, album_artist: undefined } },
    },
  },
  {
    name: 'write goes on past a missing file and a non-audio one',
    args: ['write', '--title', 'T', 'missing.mp3', 'sample.mp3', 'text.txt'],
    status: 1,
    stdout: '',
    stderr:
      `tagsmith: missing.mp3: ${OPEN_MISSING}\n` +
      `tagsmith: text.txt: ${NOT_AUDIO}\n` +
      'tagsmith write: 3 files, 1 written, 2 failed\n',
    unchanged: ['text.txt'],
    absent: ['missing.mp3'],
    then: [readOf(['sample.mp3'], { ...SAMPLE_TAGS, title: 'T' })],
  },
  {
    name: 'write of a file its user may not write',
    user: 'other',
    args: ['write', '--title', 'T', 'read-only.mp3'],
    status: 1,
    stdout: '',
    stderr:
      `tagsmith: read-only.mp3: ${OPEN_DENIED}\n` +
      'tagsmith write: 1 file, 0 written, 1 failed\n',
    unchanged: ['read-only.mp3'],
  },
  {
    name: 'write --recursive changes every audio file under the folder and nothing else',
    args: ['write', '-r', 'album', '--album', 'One Album', '--track', '2/6'],
    status: 0,
    stdout: '',
    stderr: `tagsmith write: ${ALBUM.length} files written\n`,
    unchanged: ['album/notes.txt'],
    then: [
      {
        args: ['read', '-r', 'album'],
        status: 0,
        json: ALBUM.map(([file, , title]) => ({
          file,
          tags: (tags) =>
            assert.deepEqual(
              [tags.title, tags.album, tags.track],
              [title, 'One Album', { no: 2, of: 6 }],
            ),
        })),
        stderr: `tagsmith read: ${ALBUM.length} files read\n`,
      },
    ],
    ffmpeg: Object.fromEntries(
      ALBUM.map(([file]) => [file, { tags: { album: 'One Album', track: '2/6' } }]),
    ),
  },

  // clear
  {
    name: 'clear --recursive empties the tag of every audio file under the folder',
    args: ['clear', '-r', 'album'],
    status: 0,
    stdout: '',
    stderr: `tagsmith clear: ${ALBUM.length} files cleared\n`,
    unchanged: ['album/notes.txt'],
    then: [
      {
        args: ['read', '-r', 'album'],
        status: 0,
        json: ALBUM_FILES.map((file) => ({ file, tags: assertCleared })),
        stderr: `tagsmith read: ${ALBUM.length} files read\n`,
      },
    ],
    ffmpeg: Object.fromEntries(ALBUM_FILES.map((file) => [file, { picture: null }])),
    mutagenEmpty: ALBUM_FILES,
  },
  {
    name: 'clear of a missing file and a non-audio one',
    args: ['clear', 'missing.mp3', 'text.txt'],
    status: 1,
    stdout: '',
    stderr:
      `tagsmith: missing.mp3: ${OPEN_MISSING}\n` +
      `tagsmith: text.txt: ${NOT_AUDIO}\n` +
      'tagsmith clear: 2 files, 0 cleared, 2 failed\n',
    unchanged: ['text.txt'],
    absent: ['missing.mp3'],
  },
  {
    name: 'clear of a file its user may not write',
    user: 'other',
    args: ['clear', 'read-only.mp3'],
    status: 1,
    stdout: '',
    stderr:
      `tagsmith: read-only.mp3: ${OPEN_DENIED}\n` +
      'tagsmith clear: 1 file, 0 cleared, 1 failed\n',
    unchanged: ['read-only.mp3'],
  },
  {
    name: 'clear without a file',
    args: ['clear'],
    status: 2,
    stdout: '',
    stderr: usage('no file given', 'clear'),
  },

  // cover
  {
    name: 'cover of a file whose only picture is no front cover',
    args: ['cover', 'other-only.mp3', 'out.jpg'],
    status: 1,
    stdout: '',
    stderr:
      'tagsmith: other-only.mp3: has no front cover\ntagsmith cover: 1 file, 0 saved, 1 failed\n',
    absent: ['out.jpg'],
  },
  {
    name: 'cover of a missing file',
    args: ['cover', 'missing.mp3', 'out.jpg'],
    status: 1,
    stdout: '',
    stderr: `tagsmith: missing.mp3: ${READ_MISSING}\ntagsmith cover: 1 file, 0 saved, 1 failed\n`,
    absent: ['out.jpg'],
  },
  {
    name: 'cover into a file that cannot be written',
    args: ['cover', 'sample.mp3', '/dev/full'],
    status: 1,
    stdout: '',
    stderr: (text) => {
      assert.match(text, /^tagsmith: sample\.mp3: ENOSPC: /);
      assert.match(text, /\ntagsmith cover: 1 file, 0 saved, 1 failed\n$/);
    },
  },
  {
    name: 'cover into a folder that is a file',
    args: ['cover', 'sample.mp3', 'text.txt/out.jpg'],
    status: 1,
    stdout: '',
    stderr: (text) => assert.match(text, /^tagsmith: sample\.mp3: ENOTDIR: /),
    unchanged: ['text.txt'],
  },
  {
    name: 'cover into the audio file itself, under another name',
    args: ['cover', 'full.flac', 'hard.flac'],
    status: 2,
    stdout: '',
    stderr: usage('OUT is the audio file full.flac itself', 'cover'),
    unchanged: ['full.flac'],
  },
  {
    name: 'cover with too many operands',
    args: ['cover', 'sample.mp3', 'a.jpg', 'b.jpg'],
    status: 2,
    stdout: '',
    stderr: usage('cover takes an audio file and, optionally, an output file', 'cover'),
  },
  {
    name: 'cover --set with an output file',
    args: ['cover', 'sample.mp3', 'out.jpg', '--set', 'red.png'],
    status: 2,
    stdout: '',
    stderr: usage('cover --set takes one audio file', 'cover'),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'cover --set of a picture that cannot be read',
    args: ['cover', 'sample.mp3', '--set', 'missing.png'],
    status: 2,
    stdout: '',
    stderr: (text) => assert.match(text, /^tagsmith: cannot read the picture of --set: ENOENT/),
    unchanged: ['sample.mp3'],
  },
  {
    name: 'cover --set makes IMAGE the front cover, which cover then saves',
    args: ['cover', 'sample.mp3', '--set', 'green.png'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith cover: 1 file changed\n',
    then: [
      {
        args: ['cover', 'sample.mp3', 'out.png'],
        status: 0,
        stdout: '',
        stderr: 'tagsmith cover: 1 file saved\n',
      },
      readOf(['sample.mp3'], { ...SAMPLE_TAGS, image: GREEN_COVER, allImages: [GREEN_COVER] }),
    ],
    sameBytes: [['out.png', 'green.png']],
    ffmpeg: { 'sample.mp3': { tags: { title: 'A440' }, picture: 'green.png' } },
  },
  {
    name: 'cover --set of a missing file',
    args: ['cover', 'missing.mp3', '--set', 'green.png'],
    status: 1,
    stdout: '',
    stderr: `tagsmith: missing.mp3: ${READ_MISSING}\ntagsmith cover: 1 file, 0 changed, 1 failed\n`,
    absent: ['missing.mp3'],
  },
  {
    name: 'cover --set of a file that is no audio',
    args: ['cover', 'text.txt', '--set', 'green.png'],
    status: 1,
    stdout: '',
    stderr:
      'tagsmith: text.txt: GenericFailure: Failed to write cover image to buffer: ' +
      'Failed to read audio file\ntagsmith cover: 1 file, 0 changed, 1 failed\n',
    unchanged: ['text.txt'],
  },
  {
    name: 'cover --set of a file its user may not write',
    user: 'other',
    args: ['cover', 'read-only.mp3', '--set', 'green.png'],
    status: 1,
    stdout: '',
    stderr:
      `tagsmith: read-only.mp3: ${WRITE_DENIED}\n` +
      'tagsmith cover: 1 file, 0 changed, 1 failed\n',
    unchanged: ['read-only.mp3'],
  },
];

// Matches parsed JSON against an expected value in which a function checks
// the value in its place.
function assertJson(actual, expected, where = 'stdout') {
  if (typeof expected === 'function') return expected(actual);
  if (Array.isArray(expected)) {
    assert.ok(Array.isArray(actual), `${where} is an array`);
    assert.equal(actual.length, expected.length, `${where} length`);
    expected.forEach((item, i) => assertJson(actual[i], item, `${where}[${i}]`));
    return;
  }
  if (expected !== null && typeof expected === 'object') {
    assert.deepEqual(Object.keys(actual), Object.keys(expected), `${where} keys`);
    for (const key of Object.keys(expected))
      assertJson(actual[key], expected[key], `${where}.${key}`);
    return;
  }
  assert.equal(actual, expected, where);
}

async function runStep(work, step) {
  const result = await run(step.args, { cwd: work, user: step.user });
  const what = `tagsmith ${step.args.join(' ')}`;
  assert.equal(result.signal, null, what);
  if (typeof step.stderr === 'function') step.stderr(result.stderr);
  else assert.equal(result.stderr, step.stderr, what);
  assert.equal(result.status, step.status, `${what}: ${result.stderr}`);
  if (step.json !== undefined) assertJson(JSON.parse(result.stdout), step.json);
  else if (step.stdout !== undefined) assert.equal(result.stdout, step.stdout, what);
  // Never a progress line or other terminal control when stderr is a pipe.
  assert.doesNotMatch(result.stderr, /\r|\x1b/, what);
}

async function checkWithFfmpeg(work, expected) {
  for (const [file, { tags = {}, picture }] of Object.entries(expected)) {
    const [seen, input] = await Promise.all([
      ffmpegView(path.join(work, file)),
      ffmpegView(inputs[file]),
    ]);
    // The Monkey's Audio fixtures are built layouts whose frames hold no
    // audio ffmpeg decodes: for them only the tags and the picture count.
    if (!input.audio.startsWith('no audio')) {
      assert.equal(seen.audio, input.audio, `${file}: ffmpeg decodes other audio than before`);
    }
    for (const [key, value] of Object.entries(tags)) {
      assert.equal(seen.tags[key], value, `${file}: ffprobe's ${key}`);
    }
    const pictureBytes =
      picture === undefined ? input.picture : picture && fs.readFileSync(path.join(work, picture));
    assert.deepEqual(seen.picture, pictureBytes, `${file}: the picture ffmpeg finds`);
  }
}

describe('tagsmith command lines', () => {
  for (const row of table) {
    test(row.name, async (t) => {
      const work = newWork();
      const watched = row.unchanged ?? [];
      const old = snapshot(work, watched);
      await runStep(work, row);
      assert.deepEqual(snapshot(work, watched), old, 'a file was changed');
      for (const name of row.absent ?? []) {
        assert.equal(fs.existsSync(path.join(work, name)), false, `${name} exists`);
      }
      for (const step of row.then ?? []) await runStep(work, step);
      for (const [a, b] of row.sameBytes ?? []) {
        assert.deepEqual(fs.readFileSync(path.join(work, a)), fs.readFileSync(path.join(work, b)));
      }
      const ffmpeg = () => ['ffmpeg', 'ffprobe'].every((name) => haveTool(name, ['-version'], t));
      if (row.ffmpeg && ffmpeg()) await checkWithFfmpeg(work, row.ffmpeg);
      if (row.mutagenEmpty && haveTool(PYTHON, ['-c', 'import mutagen'], t)) {
        const files = row.mutagenEmpty.map((file) => path.join(work, file));
        (await mutagenView(files)).forEach(assertEmptyForMutagen);
      }
    });
  }
});

describe('tagsmith output files', () => {
  test('cover writes exactly the front cover bytes, to OUT or to standard output', async () => {
    const work = newWork();
    const expected = await addon.readCoverImageFromFile(path.join(work, 'sample.mp3'));
    assert.ok(Buffer.isBuffer(expected));
    assert.equal(sha256(expected).slice(0, 12), SAMPLE_COVER.sha256);
    const toFile = await run(['cover', 'sample.mp3', 'cover-out.jpg'], { cwd: work });
    assert.equal(toFile.status, 0, toFile.stderr);
    assert.deepEqual(fs.readFileSync(path.join(work, 'cover-out.jpg')), expected);
    const toStdout = await run(['cover', 'sample.mp3', '-'], { cwd: work });
    assert.equal(toStdout.status, 0, toStdout.stderr);
    assert.deepEqual(toStdout.stdoutBytes, expected);
  });

  test('read --pictures saves every picture as <file>.<index>.<extension>', async () => {
    const work = newWork();
    const dir = 'saved pictures';
    const result = await run(['read', '--pictures', dir, 'pictures.flac', 'webp.mp3'], {
      cwd: work,
    });
    assert.equal(result.status, 0, result.stderr);
    const [flac, webp] = JSON.parse(result.stdout);
    const read = await addon.readTags(path.join(work, 'pictures.flac'));
    const names = [
      'pictures.flac.0.png',
      'pictures.flac.1.jpg',
      'pictures.flac.2.jpg',
      'pictures.flac.3.png',
    ];
    assert.deepEqual(
      flac.tags.allImages.map((p) => [p.picType, p.file]),
      read.allImages.map((p, i) => [p.picType, path.join(dir, names[i])]),
    );
    read.allImages.forEach((picture, i) =>
      assert.deepEqual(fs.readFileSync(path.join(work, dir, names[i])), picture.data, names[i]),
    );
    // `image` is the first front cover, saved once, as allImages[0].
    assert.equal(flac.tags.image.file, path.join(dir, names[0]));
    assert.equal(flac.tags.image.sha256, undefined);
    assert.equal(webp.tags.image.file, path.join(dir, 'webp.mp3.0.webp'));
    assert.deepEqual(
      fs.readdirSync(path.join(work, dir)).sort(),
      [...names, 'webp.mp3.0.webp'].sort(),
    );
  });

  test("read --pictures refuses to save two files' pictures under one name", async () => {
    const work = newWork();
    const at = (name) => path.join(work, name);
    fs.mkdirSync(at('twins/a'), { recursive: true });
    fs.mkdirSync(at('twins/b'), { recursive: true });
    fs.copyFileSync(at('sample.mp3'), at('twins/a/song.mp3'));
    fs.copyFileSync(at('other-only.mp3'), at('twins/b/song.mp3'));
    const result = await run(['read', '--pictures', 'twin pictures', '-r', 'twins'], { cwd: work });
    assert.equal(result.status, 1);
    assert.equal(JSON.parse(result.stdout).length, 1);
    assert.match(
      result.stderr,
      /^tagsmith: twins\/b\/song\.mp3: .*song\.mp3\.0\.jpg was already written/m,
    );
    assert.deepEqual(
      fs.readFileSync(at('twin pictures/song.mp3.0.jpg')),
      await addon.readCoverImageFromFile(at('twins/a/song.mp3')),
    );
  });
});

describe('tagsmith --help', () => {
  for (const args of [['--help'], ['help'], ['-h']]) {
    test(`${args.join(' ')} shows the overview`, async () => {
      const result = await run(args);
      assert.equal(result.status, 0);
      assert.match(result.stdout, /^Usage: tagsmith COMMAND/);
      for (const command of ['read', 'write', 'clear', 'cover']) {
        assert.match(result.stdout, new RegExp(`^  ${command} FILE`, 'm'));
      }
    });
  }
  for (const [command, option] of [
    ['read', '--pictures DIR'],
    ['write', '--album-artist NAME'],
    ['clear', '--recursive'],
    ['cover', '--set IMAGE'],
  ]) {
    test(`${command} --help and help ${command} show the command's options`, async () => {
      // --help wins over everything else on the line, even a usage error.
      for (const args of [
        [command, '--help'],
        ['help', command],
        [command, '--bogus', '-h'],
      ]) {
        const result = await run(args);
        if (args.includes('--bogus')) {
          assert.equal(result.status, 2);
          continue;
        }
        assert.equal(result.status, 0, args.join(' '));
        assert.match(result.stdout, new RegExp(`^Usage: tagsmith ${command} `));
        assert.ok(result.stdout.includes(option), `${args.join(' ')} names ${option}`);
      }
    });
  }
});

describe('tagsmith write arguments', () => {
  const tagsOf = (...args) => parseCommandLine(['write', 'f.mp3', ...args]).options.tags;
  const cases = [
    [['--title', 'T'], { title: 'T' }],
    [['--title', ''], { title: '' }],
    [['--title', '-dash'], { title: '-dash' }],
    [['--title=a=b'], { title: 'a=b' }],
    [['--title', 'first', '--title', 'last'], { title: 'last' }],
    [
      ['--artist', 'A', '--artist', 'B', '--album-artist', 'X'],
      { artists: ['A', 'B'], albumArtists: ['X'] },
    ],
    [['--year', '0'], { year: 0 }],
    [['--year', '4294967295'], { year: 4294967295 }],
    [['--track', '3'], { track: { no: 3 } }],
    [['--track', '3/12'], { track: { no: 3, of: 12 } }],
    [['--track', '/12'], { track: { of: 12 } }],
    [['--disc', '0/0'], { disc: { no: 0, of: 0 } }],
    [['--comment', 'c', '--genre', 'g', '--album', 'l'], { album: 'l', genre: 'g', comment: 'c' }],
    [['--remove', 'title'], { title: null }],
    [['--remove=year', '--remove', 'year'], { year: null }],
    // The options' own spellings name the same fields.
    [
      ['--remove', 'artist', '--remove', 'album-artist', '--remove', 'cover'],
      { artists: null, albumArtists: null, image: null },
    ],
    [
      ['--remove', 'artists', '--remove', 'albumArtists', '--remove', 'allImages'],
      { artists: null, albumArtists: null, allImages: null },
    ],
    [
      ['--title', 'T', '--remove', 'track', '--remove', 'disc', '--remove', 'comment'],
      { title: 'T', track: null, comment: null, disc: null },
    ],
    [['--remove', 'album', '--remove', 'genre'], { album: null, genre: null }],
    // The cover option sets image: every picture goes, then the cover is stored.
    [['--remove', 'allImages', '--cover', 'c.png'], { allImages: null }],
  ];
  for (const [args, tags] of cases) {
    test(`write ${args.join(' ')}`, () => assert.deepEqual(tagsOf(...args), tags));
  }
  for (const bad of [
    ['--year', '4294967296'],
    ['--year', '-1'],
    ['--year', '1e3'],
    ['--year', ' 7'],
    ['--track', '3/'],
    ['--track', ''],
    ['--track', '1/2/3'],
    ['--disc', 'one'],
    ['--remove', 'Title'],
    ['--remove', 'pictures'],
    ['--remove', ''],
    ['--remove'],
    ['--artist', 'A', '--remove', 'artists'],
    ['--remove', 'album-artist', '--album-artist', 'X'],
    ['--year', '1', '--remove', 'year'],
    ['--disc', '1', '--remove', 'disc'],
  ]) {
    test(`write ${bad.join(' ')} is a usage error`, () => {
      assert.throws(() => tagsOf(...bad), { name: 'Error', command: 'write' });
    });
  }
  test('files and options mix; "--" ends the options', () => {
    const parsed = parseCommandLine(['write', 'a.mp3', '--title', 'T', 'b.mp3', '--', '--c.mp3']);
    assert.deepEqual(parsed.operands, ['a.mp3', 'b.mp3', '--c.mp3']);
  });
});

describe('picture file extensions', () => {
  for (const [mime, extension] of [
    ['image/jpeg', 'jpg'],
    ['IMAGE/PNG', 'png'],
    ['image/webp', 'webp'],
    ['image/svg+xml', 'svg'],
    ['PNG', 'png'],
    [undefined, 'bin'],
    ['', 'bin'],
    ['image/../../evil', 'bin'],
    ['image/a/b', 'bin'],
    ['-->', 'bin'],
  ]) {
    test(`${String(mime)} gives .${extension}`, () => assert.equal(extensionFor(mime), extension));
  }
});

describe('calls in flight', () => {
  // A work function whose calls stay pending until the test settles them, in
  // an order of the test's choosing.
  function controlledWork() {
    const pending = [];
    let inFlight = 0;
    let most = 0;
    const work = (item) =>
      new Promise((resolve, reject) => {
        inFlight++;
        most = Math.max(most, inFlight);
        pending.push({ item, resolve, reject });
      }).finally(() => inFlight--);
    return { pending, work, most: () => most };
  }
  const tick = () => new Promise((resolve) => setImmediate(resolve));

  for (const limit of [1, 3, 8]) {
    test(`at most ${limit} at once, reported in order though settled out of order`, async () => {
      const items = Array.from({ length: 40 }, (_, i) => i);
      const control = controlledWork();
      const reported = [];
      const done = runInOrder(items, limit, control.work, (outcome) => reported.push(outcome));
      // Settle the newest pending call first (the worst case for ordering),
      // failing every seventh item.
      let seed = 7;
      while (reported.length < items.length) {
        await tick();
        assert.ok(control.pending.length <= limit, `${control.pending.length} pending`);
        if (control.pending.length === 0) continue;
        seed = (seed * 1103515245 + 12345) % 2147483648;
        const [call] = control.pending.splice(seed % control.pending.length, 1);
        if (call.item % 7 === 0) call.reject(new Error(`item ${call.item}`));
        else call.resolve(call.item * 10);
      }
      await done;
      assert.equal(control.most(), limit);
      assert.deepEqual(
        reported.map((r) => [r.item, r.value, r.error?.message]),
        items.map((i) => (i % 7 === 0 ? [i, undefined, `item ${i}`] : [i, i * 10, undefined])),
      );
    });
  }

  test('a work function that throws at once is a failure of its item only', async () => {
    const reported = [];
    await runInOrder(
      ['a', 'b'],
      2,
      (item) => {
        if (item === 'a') throw new Error('sync');
        return 'fine';
      },
      (outcome) => reported.push(outcome),
    );
    assert.deepEqual(
      reported.map((r) => [r.item, r.value, r.error?.message]),
      [
        ['a', undefined, 'sync'],
        ['b', 'fine', undefined],
      ],
    );
  });
});

// A stream for a command run in this process: it keeps what it is given.
const sink = () => ({
  text: '',
  write(chunk, done) {
    this.text += chunk;
    done?.();
    return true;
  },
});

describe('calls in flight in a run of the tool', () => {
  // The module with its file functions counted: how many calls were
  // unsettled at once, at most. The calls are the real ones, on real files.
  function countedModule() {
    let inFlight = 0;
    let most = 0;
    const counted = (call) => async (...args) => {
      most = Math.max(most, ++inFlight);
      try {
        return await call(...args);
      } finally {
        inFlight--;
      }
    };
    const module = { ...addon };
    for (const name of ['readTags', 'writeTags', 'clearTags']) module[name] = counted(addon[name]);
    return { module, most: () => most };
  }
  // With many more files than jobs, the bound is reached and never passed,
  // for --jobs and for the default.
  const FILES = Math.max(40, defaultJobs() + 8);
  const commandCases = [
    ['write', ['--title', 'Bounded', '--year', '2001'], 'written', (tags) => {
      assert.deepEqual([tags.title, tags.year], ['Bounded', 2001]);
    }],
    ['clear', [], 'cleared', assertCleared],
    ['read', [], 'read', (tags) => assert.equal(tags.title, 'A440')],
  ];
  for (const [command, fields, verb, check] of commandCases) {
    for (const jobs of [3, undefined]) {
      const limit = jobs ?? defaultJobs();
      const how = jobs === undefined ? 'by default' : `with --jobs ${jobs}`;
      test(`${command} of ${FILES} files ${how}: at most ${limit} calls in flight`, async () => {
        const work = fs.mkdtempSync(path.join(scratch, 'many-'));
        const files = Array.from({ length: FILES }, (_, i) => path.join(work, `${i}.mp3`));
        for (const file of files) fs.copyFileSync(inputs['sample.mp3'], file);
        const counted = countedModule();
        const io = { stdout: sink(), stderr: sink() };
        const jobsArgs = jobs === undefined ? [] : ['--jobs', String(jobs)];
        const parsed = parseCommandLine([command, ...jobsArgs, ...fields, ...files]);
        assert.equal(await commands[command](counted.module, parsed, io), 0, io.stderr.text);
        assert.equal(counted.most(), limit);
        assert.equal(io.stderr.text, `tagsmith ${command}: ${FILES} files ${verb}\n`);
        for (const file of files) check(await addon.readTags(file));
        if (command === 'read') assert.equal(JSON.parse(io.stdout.text).length, FILES);
      });
    }
  }
});

describe('calls on one file in a run of the tool', () => {
  // Two writes of one file at once can interleave and damage it, so the
  // names of one file (also through a link or a hard link) are worked on one
  // after another, while other files go on beside them.
  for (const command of ['write', 'clear']) {
    test(`${command}: never two calls at once on one file, whatever name it goes by`, async () => {
      const work = fs.mkdtempSync(path.join(scratch, 'names-'));
      const at = (name) => path.join(work, name);
      fs.writeFileSync(at('a.mp3'), 'a');
      fs.writeFileSync(at('b.mp3'), 'b');
      fs.symlinkSync('a.mp3', at('link.mp3'));
      fs.linkSync(at('a.mp3'), at('hard.mp3'));
      const names = ['a.mp3', 'b.mp3', 'link.mp3', 'hard.mp3', './a.mp3', 'gone.mp3', 'gone.mp3'];
      const running = new Map(); // file content (or the name of a missing file) -> calls
      let most = 0;
      let mostOnOneFile = 0;
      let calls = 0;
      const call = async (file) => {
        const key = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : path.basename(file);
        running.set(key, (running.get(key) ?? 0) + 1);
        calls++;
        mostOnOneFile = Math.max(mostOnOneFile, running.get(key));
        most = Math.max(most, [...running.values()].reduce((sum, n) => sum + n, 0));
        for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
        running.set(key, running.get(key) - 1);
      };
      const module = { writeTags: call, clearTags: call };
      const io = { stdout: sink(), stderr: sink() };
      const fields = command === 'write' ? ['--title', 'T'] : [];
      const parsed = parseCommandLine([command, ...fields, ...names.map(at)]);
      assert.equal(await commands[command](module, parsed, io), 0, io.stderr.text);
      assert.equal(calls, names.length);
      assert.equal(mostOnOneFile, 1);
      assert.ok(most > 1, 'calls on different files ran side by side');
    });
  }
});

// A terminal on stderr (and stdout) through script(1), when it is installed.
const script = spawnSync('script', ['--version']).status === 0;

describe('the progress line', { skip: script ? false : 'script(1) is not installed' }, () => {
  test('is drawn on a terminal while several files are worked on, and cleared', async () => {
    const command = [
      process.execPath,
      BIN,
      'read',
      '-j',
      '1',
      'sample.mp3',
      'webp.mp3',
      'full.flac',
    ]
      .map((arg) => `'${arg.replace(/'/g, "'\\''")}'`)
      .join(' ');
    const result = spawnSync('script', ['-qefc', `${command} >/dev/null`, '/dev/null'], {
      cwd: newWork(),
      env: { ...process.env, COLUMNS: '80' },
    });
    const terminal = result.stdout.toString();
    assert.equal(result.status, 0, terminal);
    // The first result always draws the line; the summary comes after it is cleared.
    assert.ok(terminal.includes('\r\x1b[K[1/3] read sample.mp3'), JSON.stringify(terminal));
    assert.match(terminal, /\r\x1b\[Ktagsmith read: 3 files read\r?\n$/);
  });

  test('is not drawn for a single file', async () => {
    const result = spawnSync(
      'script',
      ['-qefc', `'${process.execPath}' '${BIN}' read sample.mp3 >/dev/null`, '/dev/null'],
      { cwd: newWork() },
    );
    assert.equal(result.status, 0);
    assert.equal(result.stdout.toString().replace(/\r\n/g, '\n'), 'tagsmith read: 1 file read\n');
  });
});
