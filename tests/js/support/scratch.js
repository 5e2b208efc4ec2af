'use strict';
// Scratch folders for the tests that write files, copies of fixtures in
// them, and the outcome of a call that should fail.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { fixture } = require('./addon.js');

// The scratch folders of one test file: scratchDirs('name')(t) makes a new
// folder tagsmith-name-XXXXXX under the system's temporary folder and
// removes it, with everything in it, when the test `t` ends.
function scratchDirs(name) {
  return (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `tagsmith-${name}-`));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
  };
}

// A copy of the fixture in `dir`, under the fixture's own name.
function copyOf(dir, relative) {
  const file = path.join(dir, path.basename(relative));
  fs.copyFileSync(fixture(relative), file);
  return file;
}

// The message a call fails with, or 'no failure'.
async function failureMessage(promise) {
  try {
    await promise;
  } catch (error) {
    return error.message;
  }
  return 'no failure';
}

// The code and the message a call fails with; a null code and 'no failure'
// when it succeeds.
async function failureOf(promise) {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
  return { code: null, message: 'no failure' };
}

module.exports = { copyOf, failureMessage, failureOf, scratchDirs };
