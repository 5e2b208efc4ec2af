'use strict';
// The package as a user meets it: `npm pack` of this checkout, then, in an
// empty project outside the checkout, `npm install` of the tarball (which
// builds the add-on from source), `require('tagsmith')`, a read, a write, the
// command-line tool and the type declarations. Slow (a whole build), so it is
// not among tests/js/; .ci/run runs it: node --test tests/package/

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const version = require(path.join(root, 'package.json')).version;

// npm run from npm passes its own settings on as npm_* variables; the nested
// npm must see the user's defaults instead.
const cleanEnv = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => !name.toLowerCase().startsWith('npm_')),
);

function sh(command, args, cwd, { input } = {}) {
  const result = spawnSync(command, args, { cwd, env: cleanEnv, encoding: 'utf8', input });
  if (result.error) throw result.error;
  return result;
}

function ok(result, what) {
  assert.equal(result.status, 0, `${what} failed:\n${result.stdout}\n${result.stderr}`);
  return result;
}

let scratch;
let packed;
before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsmith-package-'));
  const result = ok(sh('npm', ['pack', '--json', '--pack-destination', scratch], root), 'npm pack');
  [packed] = JSON.parse(result.stdout);
  packed.tarball = path.join(scratch, packed.filename);
});
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

test('the tarball holds what a user needs to build and run, and nothing else', () => {
  const files = packed.files.map((file) => file.path).sort();
  const allowed = [
    /^(README\.md|LICENSE|CHANGELOG\.md|package\.json|index\.js|index\.d\.ts|CMakeLists\.txt)$/,
    /^tools\/build\.js$/,
    /^bin\/[\w/]+\.js$/,
    /^cmake\/[\w.-]+\.(map|cmake)$/,
    /^samples\/[\w-]+\.mp3$/,
    // Sources and the CMake files that build them.
    /^src\/[\w/]+\.(cpp|h)$/,
    /^src\/([\w]+\/)*CMakeLists\.txt$/,
  ];
  const stray = files.filter((file) => !allowed.some((pattern) => pattern.test(file)));
  assert.deepEqual(stray, [], 'files a user does not need');
  for (const needed of [
    'package.json',
    'LICENSE',
    'README.md',
    'CHANGELOG.md',
    'index.js',
    'index.d.ts',
    'bin/tagsmith.js',
    'CMakeLists.txt',
    'cmake/addon_exports.map',
    'tools/build.js',
    'samples/sample.mp3',
    'src/binding/module_entry.cpp',
  ]) {
    assert.ok(files.includes(needed), `${needed} is in the tarball`);
  }
  // Every CMake file the build reads ships with the sources it names.
  for (const file of files.filter((f) => f.endsWith('CMakeLists.txt'))) {
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    for (const [, sub] of text.matchAll(/add_subdirectory\(([^)\s]+)\)/g)) {
      const dir = path.posix.join(path.posix.dirname(file), sub);
      if (/^(tests|fuzz|bench)\b/.test(dir)) continue; // behind options a user leaves off
      assert.ok(files.includes(`${dir}/CMakeLists.txt`), `${dir}/CMakeLists.txt ships`);
    }
  }
});

test('an empty project installs the tarball and uses the module and the tool', () => {
  const project = path.join(scratch, 'project');
  fs.mkdirSync(project);
  // Approving the install script is what `npm install-scripts approve
  // tagsmith` records; an npm without that feature ignores the field.
  fs.writeFileSync(
    path.join(project, 'package.json'),
    JSON.stringify({
      name: 'project',
      private: true,
      allowScripts: { tagsmith: true, [`file:${packed.tarball}`]: true },
    }),
  );
  ok(sh('npm', ['install', '--no-audit', '--no-fund', packed.tarball], project), 'npm install');
  const installed = path.join(project, 'node_modules', 'tagsmith');
  assert.ok(fs.existsSync(path.join(installed, 'build', 'tagsmith.node')), 'the install built it');
  const sample = path.join(installed, 'samples', 'sample.mp3');

  // The module, loaded by its name.
  const script = `
    const tagsmith = require('tagsmith');
    const fs = require('node:fs');
    (async () => {
      const tags = await tagsmith.readTags(process.argv[1]);
      const fromBuffer = await tagsmith.readTagsFromBuffer(fs.readFileSync(process.argv[1]));
      const cover = await tagsmith.readCoverImageFromFile(process.argv[1]);
      let deep = 'exported';
      try { require('tagsmith/index.js'); } catch (e) { deep = e.code; }
      console.log(JSON.stringify({
        title: tags.title, artists: tags.artists, same: JSON.stringify(tags) === JSON.stringify(fromBuffer),
        coverSize: cover.length, picType: tags.image.picType, coverFront: tagsmith.AudioImageType.CoverFront,
        version: require('tagsmith/package.json').version, deep,
      }));
    })().catch((e) => { console.error(e); process.exit(1); });`;
  const module = ok(sh(process.execPath, ['-e', script, sample], project), 'require and read');
  assert.deepEqual(JSON.parse(module.stdout), {
    title: 'A440',
    artists: ['Tuning Fork', 'Sine Wave'],
    same: true,
    coverSize: 693,
    picType: 'CoverFront',
    coverFront: 'CoverFront',
    version,
    deep: 'ERR_PACKAGE_PATH_NOT_EXPORTED',
  });

  // The command-line tool, as npx finds it.
  const cli = ok(sh('npx', ['--no', 'tagsmith', 'read', sample], project), 'npx tagsmith read');
  const [entry] = JSON.parse(cli.stdout);
  assert.equal(entry.tags.title, 'A440');
  assert.equal(entry.tags.image.sha256, '4b478de9c327');
  assert.equal(cli.stderr, 'tagsmith read: 1 file read\n');
  // The README's first command, in the installed package.
  const readme = ok(
    sh('npx', ['--no', 'tagsmith', 'read', 'samples/sample.mp3'], installed),
    'npx tagsmith read samples/sample.mp3',
  );
  assert.equal(JSON.parse(readme.stdout)[0].file, 'samples/sample.mp3');
  const bin = path.join(project, 'node_modules', '.bin', 'tagsmith');
  assert.equal(ok(sh(bin, ['--version'], project), 'tagsmith --version').stdout, `${version}\n`);
  const missing = sh(bin, ['read', 'missing.mp3'], project);
  assert.equal(missing.status, 1);

  // Writing, on copies of the sample: through the module (read back by
  // readTags), then through the tool (read back by `tagsmith read`).
  const byModule = path.join(project, 'by-module.mp3');
  const byTool = path.join(project, 'by-tool.mp3');
  fs.copyFileSync(sample, byModule);
  fs.copyFileSync(sample, byTool);
  const writeScript = `
    const tagsmith = require('tagsmith');
    (async () => {
      await tagsmith.writeTags(process.argv[1], { title: 'By writeTags', track: { no: 2, of: 3 } });
      const { title, track, album } = await tagsmith.readTags(process.argv[1]);
      console.log(JSON.stringify({ title, track, album }));
    })().catch((e) => { console.error(e); process.exit(1); });`;
  const written = ok(sh(process.execPath, ['-e', writeScript, byModule], project), 'writeTags');
  assert.deepEqual(JSON.parse(written.stdout), {
    title: 'By writeTags',
    track: { no: 2, of: 3 },
    album: 'tagsmith samples',
  });
  const green = path.join(root, 'tests', 'fixtures', 'misc', 'green-8x8.png');
  fs.copyFileSync(green, path.join(project, 'green.png'));
  const fields = ['--title', 'By the tool', '--cover', 'green.png'];
  const toolWrite = ok(
    sh('npx', ['--no', 'tagsmith', 'write', 'by-tool.mp3', ...fields], project),
    'npx tagsmith write',
  );
  assert.equal(toolWrite.stderr, 'tagsmith write: 1 file written\n');
  const toolRead = ok(sh(bin, ['read', 'by-tool.mp3'], project), 'tagsmith read');
  const [readBack] = JSON.parse(toolRead.stdout);
  assert.equal(readBack.tags.title, 'By the tool');
  assert.equal(readBack.tags.album, 'tagsmith samples');
  assert.deepEqual(readBack.tags.image, {
    picType: 'CoverFront',
    mimeType: 'image/png',
    size: 94,
    sha256: 'c8cb4f0302be',
  });
  // The package's own sample is the shipped one still.
  const shipped = fs.readFileSync(path.join(root, 'samples', 'sample.mp3'));
  assert.deepEqual(fs.readFileSync(sample), shipped);

  // The declarations, found through the installed package's "exports".
  fs.writeFileSync(
    path.join(project, 'use.ts'),
    "import { readTags, type ApiAudioTags } from 'tagsmith';\n" +
      "const tags: Promise<ApiAudioTags> = readTags('song.mp3');\n" +
      '// @ts-expect-error: a path, not a number\n' +
      'readTags(42);\n' +
      'export { tags };\n',
  );
  const tsc = require.resolve('typescript/bin/tsc', { paths: [root] });
  const types = sh(
    process.execPath,
    [
      tsc,
      '--noEmit',
      '--strict',
      '--module',
      'node16',
      '--moduleResolution',
      'node16',
      '--types',
      'node',
      '--typeRoots',
      path.join(root, 'node_modules', '@types'),
      'use.ts',
    ],
    project,
  );
  ok(types, 'tsc over the installed package');
});
