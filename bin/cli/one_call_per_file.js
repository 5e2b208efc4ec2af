'use strict';
// The module does not lock files: two writes of one file at the same time can
// interleave and leave it damaged. A run that names a file twice (or once
// more through a link) must therefore never have two calls on it at once.

const fs = require('node:fs/promises');
const path = require('node:path');

// What makes two names one file: its device and inode, or, for a name that
// cannot be looked up (the call will fail on it), the absolute path.
async function fileIdentity(file) {
  const stats = await fs.stat(file).catch(() => null);
  return stats === null ? `path:${path.resolve(file)}` : `inode:${stats.dev}:${stats.ino}`;
}

// Wraps `work(file)` for a run over `files` so that the calls on one file run
// one after another, while calls on different files still run side by side.
// The files are looked up before the run, so that a call on a file that has
// no call in flight starts at once.
async function oneCallPerFile(files, work) {
  const identities = new Map();
  await Promise.all(
    [...new Set(files)].map(async (file) => identities.set(file, await fileIdentity(file))),
  );
  const last = new Map(); // identity -> the latest call on that file
  return (file) => {
    const identity = identities.get(file) ?? `path:${path.resolve(file)}`;
    const before = last.get(identity);
    const call =
      before === undefined
        ? Promise.resolve(work(file))
        : before.then(
            () => work(file),
            () => work(file),
          );
    last.set(identity, call);
    const forget = () => {
      if (last.get(identity) === call) last.delete(identity);
    };
    call.then(forget, forget);
    return call;
  };
}

module.exports = { fileIdentity, oneCallPerFile };
