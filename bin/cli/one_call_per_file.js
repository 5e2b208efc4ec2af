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

// Wraps `work(file)` so that the calls on one file run one after another;
// calls on different files still run side by side.
function oneCallPerFile(work) {
  const last = new Map(); // identity -> the promise of the latest call on that file
  return async (file) => {
    const identity = await fileIdentity(file);
    const before = last.get(identity) ?? Promise.resolve();
    const call = before.then(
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
