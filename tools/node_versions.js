#!/usr/bin/env node
// Runs the JavaScript tests (tests/js/) on Node.js 18 and 22 as well as on the
// Node.js that runs this script, against the add-on that `npm test` built
// (build/tagsmith.node: Node-API, so one build serves every version). The
// other versions come from the npm packages node@18 and node@22, installed
// into build-node/<major>/ (a folder of their own, never a dependency of the
// package). Node.js 18.20.4 is the version of the Android host.
//
//   node tools/node_versions.js [MAJOR...]
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const VERSIONS = { 18: '18.20.4', 22: '22.23.3' };

function run(command, args, options = {}) {
  console.log(`\n> ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) throw result.error;
  if (result.status !== 0) process.exit(result.status ?? 1);
}

// The node binary of one version, installed on first use.
function nodeBinary(version) {
  const dir = path.join(root, 'build-node', version.split('.')[0]);
  const binary = path.join(dir, 'node_modules', 'node', 'bin', 'node');
  const installed = spawnSync(binary, ['--version'], { encoding: 'utf8' });
  if (installed.stdout?.trim() === `v${version}`) return binary;
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  // The package fetches its binary in an install script; the folder's own
  // package.json allows it.
  fs.writeFileSync(
    path.join(dir, 'package.json'),
    JSON.stringify({ name: 'node-for-tests', private: true, allowScripts: { node: true } }),
  );
  const env = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => !name.toLowerCase().startsWith('npm_')),
  );
  run('npm', ['install', '--no-save', '--no-audit', '--no-fund', `node@${version}`], {
    cwd: dir,
    env,
  });
  const check = spawnSync(binary, ['--version'], { encoding: 'utf8' });
  if (check.stdout?.trim() !== `v${version}`) {
    throw new Error(`node@${version} gave ${binary} ${check.stdout ?? check.error}`);
  }
  return binary;
}

function jsTestFiles() {
  const dir = path.join(root, 'tests', 'js');
  return fs
    .readdirSync(dir)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join('tests', 'js', name));
}

function main(majors) {
  if (!fs.existsSync(path.join(root, 'build', 'tagsmith.node'))) {
    console.error(
      'node_versions: build/tagsmith.node is missing: run npm test (or npm run build) first',
    );
    process.exit(1);
  }
  for (const major of majors) {
    const version = VERSIONS[major];
    if (!version) throw new Error(`no pinned version for Node.js ${major}`);
    run(nodeBinary(version), ['--test', ...jsTestFiles()]);
    console.log(`node_versions: the JavaScript tests pass on Node.js ${version}`);
  }
}

main(process.argv.length > 2 ? process.argv.slice(2) : Object.keys(VERSIONS));
