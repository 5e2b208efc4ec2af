'use strict';
// The tagsmith command-line tool (bin/tagsmith.js), run as a user runs it: a
// table of command lines over a folder of files, each with its exit status
// and what it prints; then the pieces whose behaviour a table cannot show
// (the bound on calls in flight, the progress line on a terminal).

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { addon, fixture, root } = require('./support/addon.js');
const { parseCommandLine } = require('../../bin/cli/arguments.js');
const { extensionFor } = require('../../bin/cli/pictures.js');
const { runInOrder } = require('../../bin/cli/run_files.js');

const BIN = path.join(root, 'bin', 'tagsmith.js');

// The working folder of every run: copies of the inputs under short names.
const inputs = {
  'sample.mp3': path.join(root, 'samples', 'sample.mp3'),
  'full.flac': fixture('flac/full-tags.flac'),
  'pictures.flac': fixture('flac/pictures-back-artist-front-front.flac'),
  'webp.mp3': fixture('mp3/apic-mime-webp.mp3'),
  'other-only.mp3': fixture('mp3/apic-only-other.mp3'),
  'text.txt': fixture('misc/text.txt'),
  'red.png': fixture('misc/red-8x8.png'),
  'read-only.mp3': fixture('mp3/v24-full.mp3'),
  'written.mp3': path.join(root, 'samples', 'sample.mp3'),
  'cover-set.mp3': path.join(root, 'samples', 'sample.mp3'),
  'album/01.mp3': fixture('mp3/v24-full.mp3'),
  'album/02.FLAC': fixture('flac/full-tags.flac'),
  'album/notes.txt': fixture('misc/text.txt'),
  'album/disc 2/03.m4a': fixture('m4a/tags-moov-last.m4a'),
};

let work;
before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-cli-'));
  for (const [name, source] of Object.entries(inputs)) {
    fs.mkdirSync(path.dirname(path.join(work, name)), { recursive: true });
    fs.copyFileSync(source, path.join(work, name));
  }
  fs.chmodSync(path.join(work, 'read-only.mp3'), 0o444);
});
after(() => fs.rmSync(work, { recursive: true, force: true }));

function run(args, { env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [BIN, ...args], {
      cwd: work,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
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
const inWork = (name) => path.join(work, name);
const snapshot = (names) => names.map((name) => fs.readFileSync(inWork(name)));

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

const OPEN_MISSING = 'GenericFailure: Failed to open file: No such file or directory (os error 2)';
const NOT_AUDIO = 'GenericFailure: Failed to read audio file';
// Root may write a read-only file; any other user fails to open it for
// writing.
const AS_ROOT = process.getuid?.() === 0;
const READ_ONLY_REFUSED =
  'GenericFailure: Failed to open file: Permission denied (os error 13)';

const usage = (message, command) =>
  `tagsmith: ${message}\nTry 'tagsmith ${command ? command + ' ' : ''}--help'.\n`;

// Each row: the arguments, the exit status, the stderr text, and either the
// parsed JSON of stdout (`json`) or its text (`stdout`). `unchanged` lists the
// files that the run must leave byte for byte as they were.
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
    json: [
      { file: 'album/01.mp3', tags: (tags) => assert.equal(tags.title, 'Full Title') },
      { file: 'album/02.FLAC', tags: (tags) => assert.equal(tags.title, 'Grüße aus Köln ☃') },
      { file: 'album/disc 2/03.m4a', tags: (tags) => assert.equal(tags.title, 'MP4 Title ✓') },
    ],
    stderr: 'tagsmith read: 3 files read\n',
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

  // write: the argument handling, then writes that succeed, each followed by
  // a read of the file written.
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
    name: 'write with a cover that cannot be read',
    args: ['write', 'sample.mp3', '--cover', 'missing.png'],
    status: 2,
    stdout: '',
    stderr: (text) =>
      assert.match(text, /^tagsmith: cannot read the picture of --cover: ENOENT: .*missing\.png/),
    unchanged: ['sample.mp3'],
  },
  // Until tag writing lands, every write fails in the module: the tool
  // reports its code and message with the file name and changes nothing.
  {
    name: 'write of every field',
    args: [
      'write',
      'written.mp3',
      '--title',
      'T',
      '--artist',
      'A',
      '--artist',
      'B',
      '--album',
      'L',
      '--year',
      '1999',
      '--genre',
      'G',
      '--track',
      '/12',
      '--disc',
      '2',
      '--album-artist',
      'X',
      '--comment',
      'C',
      '--cover',
      'red.png',
    ],
    status: 0,
    stdout: '',
    stderr: 'tagsmith write: 1 file written\n',
  },
  {
    name: 'read of the file written',
    args: ['read', 'written.mp3'],
    status: 0,
    stderr: 'tagsmith read: 1 file read\n',
    json: [{ file: 'written.mp3', tags: (tags) => {
      const { image, allImages, ...fields } = tags;
      // The sample's track number and disc total stay; the cover replaces
      // its front cover.
      assert.deepEqual(fields, { title: 'T', artists: ['A', 'B'], album: 'L', year: 1999,
        genre: 'G', track: { no: 1, of: 12 }, albumArtists: ['X'], comment: 'C',
        disc: { no: 2, of: 1 } });
      assert.deepEqual([image.picType, image.mimeType, allImages.length],
        ['CoverFront', 'image/png', 1]);
    } }],
  },
  {
    name: 'write of a read-only file, a missing one and a non-audio one',
    args: ['write', '--title', 'T', 'read-only.mp3', 'missing.mp3', 'text.txt'],
    status: 1,
    stdout: '',
    stderr:
      (AS_ROOT ? '' : `tagsmith: read-only.mp3: ${READ_ONLY_REFUSED}\n`) +
      `tagsmith: missing.mp3: ${OPEN_MISSING}\n` +
      `tagsmith: text.txt: ${NOT_AUDIO}\n` +
      `tagsmith write: 3 files, ${AS_ROOT ? '1 written, 2' : '0 written, 3'} failed\n`,
    unchanged: AS_ROOT ? ['text.txt'] : ['read-only.mp3', 'text.txt'],
  },
  {
    name: 'clear --recursive',
    args: ['clear', '-r', 'album'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith clear: 3 files cleared\n',
  },
  {
    name: 'read of the files cleared',
    args: ['read', '-r', 'album'],
    status: 0,
    stderr: 'tagsmith read: 3 files read\n',
    json: ['album/01.mp3', 'album/02.FLAC', 'album/disc 2/03.m4a'].map((file) => ({ file,
      tags: (tags) => assert.deepEqual(tags, file.endsWith('.mp3') ? {} :
        { artists: [], albumArtists: [] }) })),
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
    stderr: `tagsmith: missing.mp3: GenericFailure: Failed to read file: No such file or directory (os error 2)\ntagsmith cover: 1 file, 0 saved, 1 failed\n`,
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
    name: 'cover --set',
    args: ['cover', 'cover-set.mp3', '--set', 'red.png'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith cover: 1 file changed\n',
  },
  {
    name: 'cover of the file whose cover was set',
    args: ['cover', 'cover-set.mp3', 'cover-set.png'],
    status: 0,
    stdout: '',
    stderr: 'tagsmith cover: 1 file saved\n',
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

describe('tagsmith command lines', () => {
  for (const row of table) {
    test(row.name, async () => {
      const watched = row.unchanged ?? [];
      const old = snapshot(watched);
      const result = await run(row.args);
      assert.equal(result.signal, null);
      if (typeof row.stderr === 'function') row.stderr(result.stderr);
      else assert.equal(result.stderr, row.stderr);
      assert.equal(result.status, row.status, result.stderr);
      if (row.json !== undefined) assertJson(JSON.parse(result.stdout), row.json);
      else if (row.stdout !== undefined) assert.equal(result.stdout, row.stdout);
      // Never a progress line or other terminal control when stderr is a pipe.
      assert.doesNotMatch(result.stderr, /\r|\x1b/);
      assert.deepEqual(snapshot(watched), old, 'a file was changed');
      for (const name of row.absent ?? []) assert.equal(fs.existsSync(inWork(name)), false, name);
    });
  }
});

describe('tagsmith output files', () => {
  test('cover writes exactly the front cover bytes, to OUT or to standard output', async () => {
    const expected = await addon.readCoverImageFromFile(inWork('sample.mp3'));
    assert.ok(Buffer.isBuffer(expected));
    assert.equal(sha256(expected).slice(0, 12), SAMPLE_COVER.sha256);
    const toFile = await run(['cover', 'sample.mp3', 'cover-out.jpg']);
    assert.equal(toFile.status, 0, toFile.stderr);
    assert.deepEqual(fs.readFileSync(inWork('cover-out.jpg')), expected);
    const toStdout = await run(['cover', 'sample.mp3', '-']);
    assert.equal(toStdout.status, 0, toStdout.stderr);
    assert.deepEqual(toStdout.stdoutBytes, expected);
  });

  test('read --pictures saves every picture as <file>.<index>.<extension>', async () => {
    const dir = 'saved pictures';
    const result = await run(['read', '--pictures', dir, 'pictures.flac', 'webp.mp3']);
    assert.equal(result.status, 0, result.stderr);
    const [flac, webp] = JSON.parse(result.stdout);
    const read = await addon.readTags(inWork('pictures.flac'));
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
      assert.deepEqual(fs.readFileSync(inWork(path.join(dir, names[i]))), picture.data, names[i]),
    );
    // `image` is the first front cover, saved once, as allImages[0].
    assert.equal(flac.tags.image.file, path.join(dir, names[0]));
    assert.equal(flac.tags.image.sha256, undefined);
    assert.equal(webp.tags.image.file, path.join(dir, 'webp.mp3.0.webp'));
    assert.deepEqual(fs.readdirSync(inWork(dir)).sort(), [...names, 'webp.mp3.0.webp'].sort());
  });

  test("read --pictures refuses to save two files' pictures under one name", async () => {
    fs.mkdirSync(inWork('twins/a'), { recursive: true });
    fs.mkdirSync(inWork('twins/b'), { recursive: true });
    fs.copyFileSync(inWork('sample.mp3'), inWork('twins/a/song.mp3'));
    fs.copyFileSync(inWork('other-only.mp3'), inWork('twins/b/song.mp3'));
    const result = await run(['read', '--pictures', 'twin pictures', '-r', 'twins']);
    assert.equal(result.status, 1);
    assert.equal(JSON.parse(result.stdout).length, 1);
    assert.match(
      result.stderr,
      /^tagsmith: twins\/b\/song\.mp3: .*song\.mp3\.0\.jpg was already written/m,
    );
    assert.deepEqual(
      fs.readFileSync(inWork('twin pictures/song.mp3.0.jpg')),
      await addon.readCoverImageFromFile(inWork('twins/a/song.mp3')),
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
      cwd: work,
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
      { cwd: work },
    );
    assert.equal(result.status, 0);
    assert.equal(result.stdout.toString().replace(/\r\n/g, '\n'), 'tagsmith read: 1 file read\n');
  });
});
