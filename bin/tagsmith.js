#!/usr/bin/env node
'use strict';
// tagsmith: read, write and clear the tags of audio files from a shell.
// `tagsmith --help` lists the commands.

const { main } = require('./cli/main.js');

// A reader that stops early (`tagsmith read ... | head`) is no failure of ours.
process.stdout.on('error', (error) => {
  if (error.code === 'EPIPE') process.exit(process.exitCode ?? 0);
  throw error;
});

main(process.argv.slice(2)).then(
  (status) => {
    process.exitCode = status;
  },
  (error) => {
    process.stderr.write(`tagsmith: ${error?.stack ?? error}\n`);
    process.exitCode = 1;
  },
);
