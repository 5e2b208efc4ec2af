'use strict';
// Root may read and write any file, so a check that must meet file
// permissions runs its process as another user (nobody) through setpriv when
// the tests run as root. That user may be unable to enter the checkout (a
// home folder is often private, mode 0700), so it runs a copy of the package
// (the entry, the command-line tool and the add-on the tests load) placed in
// a folder it may enter and read.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root } = require('./addon.js');

// The command that runs another command as the other user: nothing when the
// tests do not run as root (file permissions hold for us then), setpriv as
// root; `problem` says why that user cannot be had.
function anotherUser() {
  if (process.getuid?.() !== 0) return { command: [], problem: null };
  const setpriv = spawnSync('setpriv', ['--version'], { encoding: 'utf8' });
  if (setpriv.error || setpriv.status !== 0) {
    return { command: [], problem: `running as root, and setpriv cannot run: ${
      setpriv.error?.message ?? setpriv.stderr}` };
  }
  return { command: ['setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', '--'],
    problem: null };
}

// The files of the package that running it needs, relative to its root.
function packageFiles() {
  const bin = fs.readdirSync(path.join(root, 'bin'), { recursive: true })
    .map((name) => path.join('bin', name))
    .filter((name) => fs.statSync(path.join(root, name)).isFile());
  return ['package.json', 'index.js', path.join('tests', 'js', 'support', 'addon.js'), ...bin];
}

function copyReadable(from, to, mode) {
  fs.mkdirSync(path.dirname(to), { recursive: true, mode: 0o755 });
  fs.copyFileSync(from, to);
  fs.chmodSync(to, mode);
}

// Copies the package into `dir` (which the caller made and opened to every
// user, under the temporary folder), readable by every user whatever the
// checkout's modes. `addon` is the add-on the copy's index.js loads
// (build/tagsmith.node), `testAddon` the one the tests load when
// TAGSMITH_TEST_ADDON names another build. Gives the copy's paths and the
// environment that makes the copy's support/addon.js load its own add-on.
function packageCopy(dir) {
  for (const name of packageFiles()) {
    copyReadable(path.join(root, name), path.join(dir, name), 0o644);
  }
  const addon = path.join(dir, 'build', 'tagsmith.node');
  copyReadable(path.join(root, 'build', 'tagsmith.node'), addon, 0o755);
  const env = { ...process.env };
  if (process.env.TAGSMITH_TEST_ADDON) {
    env.TAGSMITH_TEST_ADDON = path.join(dir, 'test-build', 'tagsmith.node');
    copyReadable(path.resolve(process.env.TAGSMITH_TEST_ADDON), env.TAGSMITH_TEST_ADDON, 0o755);
  }
  // Every folder of the copy, whatever the umask made of their modes.
  fs.chmodSync(dir, 0o755);
  for (const name of fs.readdirSync(dir, { recursive: true })) {
    const full = path.join(dir, name);
    if (fs.statSync(full).isDirectory()) fs.chmodSync(full, 0o755);
  }
  return {
    root: dir,
    bin: path.join(dir, 'bin', 'tagsmith.js'),
    addonModule: path.join(dir, 'tests', 'js', 'support', 'addon.js'),
    env,
  };
}

module.exports = { anotherUser, packageCopy };
