#!/usr/bin/env node
// Configures and builds the add-on (build/tagsmith.node) and, where GoogleTest
// is installed, the engine tests. Warnings are errors when CI is set, in a
// development checkout only: the installed package has no tests/ folder, and
// a warning that a newer compiler adds must never break a user's install.
//
//   node tools/build.js [--dir build] [--type Release] [-D<cmake option>...]
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');

function parseArgs(argv) {
  const options = { dir: 'build', type: 'Release', defines: [] };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--dir') options.dir = argv[++i];
    else if (arg === '--type') options.type = argv[++i];
    else if (arg.startsWith('-D')) options.defines.push(arg);
    else throw new Error(`unknown argument ${arg}`);
  }
  return options;
}

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error?.code === 'ENOENT') {
    console.error(
      `tagsmith: ${command} was not found. Building the add-on needs CMake 3.20 or later, ` +
        'a C++20 compiler (g++ 12 or clang 14) and the zlib headers ' +
        '(Debian: apt-get install cmake g++ zlib1g-dev).',
    );
    process.exit(1);
  }
  if (result.error) throw result.error;
  if (result.status !== 0) process.exit(result.status ?? 1);
}

function isDevelopmentCheckout() {
  return fs.existsSync(path.join(root, 'tests'));
}

function build(options) {
  const dir = path.resolve(root, options.dir);
  const defines = [`-DCMAKE_BUILD_TYPE=${options.type}`, ...options.defines];
  if (process.env.CI && isDevelopmentCheckout()) defines.push('-DTAGSMITH_WERROR=ON');
  run('cmake', ['-S', root, '-B', dir, ...defines]);
  // TAGSMITH_JOBS caps the parallel compiles on a shared machine.
  const jobs = process.env.TAGSMITH_JOBS || String(os.availableParallelism?.() ?? os.cpus().length);
  run('cmake', ['--build', dir, '--parallel', jobs]);
}

if (require.main === module) build(parseArgs(process.argv.slice(2)));

module.exports = { build, parseArgs };
