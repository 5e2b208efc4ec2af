'use strict';
// Runs a script in a child Node.js process or a worker thread that loads the
// add-on exactly as support/addon.js does (TAGSMITH_TEST_ADDON is passed on
// with the environment). The script sees `addon` already defined.

const { spawn } = require('node:child_process');
const path = require('node:path');

const addonModule = path.join(__dirname, 'addon.js');

// The lines that give a script its `addon`, for child processes and for the
// code of worker threads alike.
const preludeOf = (module) => `const { addon } = require(${JSON.stringify(module)});\n`;
const prelude = preludeOf(addonModule);

// A safety net only: a child that hangs is killed and the test fails on its
// signal. Nothing measures how long a child takes.
const HANG_LIMIT_MS = 120_000;

// `loadAddon: false` leaves the loading to the script itself; `wrapper` is a
// command (with its arguments) that runs Node.js, such as setpriv. A copy of
// the package (support/another_user.js) gives `addonModule`, `env` and `cwd`.
function runNode(script, { flags = [], loadAddon = true, wrapper = [], addonModule: module,
  env = process.env, cwd } = {}) {
  return new Promise((resolve, reject) => {
    const code = loadAddon ? preludeOf(module ?? addonModule) + script : script;
    const command = [...wrapper, process.execPath, ...flags, '-e', code];
    const child = spawn(command[0], command.slice(1), {
      env,
      cwd,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), HANG_LIMIT_MS);
    child.on('error', reject);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

// The lines a child printed, as parsed JSON values (one per line).
function jsonLines(stdout) {
  return stdout
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line));
}

module.exports = { prelude, runNode, jsonLines };
