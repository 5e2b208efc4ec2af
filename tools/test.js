#!/usr/bin/env node
// Runs every test suite:
//   0. checks the C++ formatting (clang-format, the repository's .clang-format),
//   1. builds the add-on and the engine tests (warnings are errors under CI),
//      and checks that the add-on exports its module entry only,
//   2. the engine tests through ctest,
//   3. the JavaScript tests through node --test, and the type test of
//      index.d.ts (tsc --noEmit over tests/types/),
//   4. the engine tests and the JavaScript tests again, with the engine and
//      the add-on built with AddressSanitizer and UBSan,
//   5. each libFuzzer target for a short run over its seed corpus (clang).
// --fast stops after step 3.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { build } = require('./build.js');

const root = path.resolve(__dirname, '..');
const fast = process.argv.includes('--fast');

function run(command, args, env = {}) {
  console.log(`\n> ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, {
    cwd: root,
    stdio: 'inherit',
    env: { ...process.env, ...env },
  });
  if (result.error) throw result.error;
  if (result.status !== 0) process.exit(result.status ?? 1);
}

function jsTestFiles() {
  const dir = path.join(root, 'tests', 'js');
  return fs
    .readdirSync(dir)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join('tests', 'js', name));
}

function checkFormatting() {
  const listed = spawnSync('git', ['ls-files', '*.cpp', '*.h', '*.c'], { cwd: root });
  if (listed.status !== 0) {
    console.log('\n(not a git checkout: the formatting check is skipped)');
    return;
  }
  const files = listed.stdout.toString().split('\n').filter(Boolean);
  run('clang-format', ['--dry-run', '--Werror', ...files]);
  console.log(`formatting: ${files.length} files as .clang-format says`);
}

if (!fast) checkFormatting();
build({ dir: 'build', type: 'Release', defines: ['-DTAGSMITH_TESTS=ON'] });
run(process.execPath, [path.join('tools', 'check_symbols.js'), 'exports', 'build/tagsmith.node']);
run('ctest', ['--test-dir', 'build', '--output-on-failure']);
run(process.execPath, ['--test', ...jsTestFiles()]);
require('./check_types.js').checkTypes();

if (!fast) {
  build({
    dir: 'build-asan',
    type: 'RelWithDebInfo',
    defines: ['-DTAGSMITH_SANITIZE=ON', '-DTAGSMITH_ADDON=ON', '-DTAGSMITH_TESTS=ON'],
  });
  const sanitizers = {
    ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1',
    UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
  };
  run('ctest', ['--test-dir', 'build-asan', '--output-on-failure'], sanitizers);
  // Node itself is not instrumented: the sanitizer runtime must be loaded
  // before it, and the host's own allocations at exit are no leaks of ours.
  const libasan = spawnSync('g++', ['-print-file-name=libasan.so']).stdout.toString().trim();
  run(process.execPath, ['--test', ...jsTestFiles()], {
    ...sanitizers,
    ASAN_OPTIONS: 'detect_leaks=0:abort_on_error=1',
    LD_PRELOAD: libasan,
    TAGSMITH_TEST_ADDON: path.join(root, 'build-asan', 'tagsmith.node'),
  });
  require('./fuzz.js').runAll();
}
