#!/usr/bin/env node
// The type test: compiles tests/types/ (a program that uses every function
// and record of index.d.ts, and calls that must not compile) with the
// TypeScript compiler of the devDependencies, emitting nothing.
'use strict';

const { spawnSync } = require('node:child_process');
const path = require('node:path');

const root = path.resolve(__dirname, '..');

function checkTypes() {
  let tsc;
  try {
    tsc = require.resolve('typescript/bin/tsc', { paths: [root] });
  } catch {
    console.error('check_types: the typescript package is missing: run npm install');
    process.exit(1);
  }
  const project = path.join(root, 'tests', 'types', 'tsconfig.json');
  console.log(`\n> tsc --noEmit -p ${path.relative(root, project)}`);
  const result = spawnSync(process.execPath, [tsc, '--noEmit', '-p', project], {
    cwd: root,
    stdio: 'inherit',
  });
  if (result.error) throw result.error;
  if (result.status !== 0) process.exit(result.status ?? 1);
  console.log('types: index.d.ts compiles with every use and refuses every wrong call');
}

if (require.main === module) checkTypes();

module.exports = { checkTypes };
