'use strict';
// The writer that the kill test kills: loads the add-on as the tests do
// (support/addon.js, so TAGSMITH_TEST_ADDON holds), reads the cover, says
// "start" on stdout the moment before it calls writeTags, and "done" once the
// write has resolved (or "failed" with the message).
//
//   node kill_writer.js FILE COVER TITLE

const fs = require('node:fs');
const { addon } = require('./addon.js');

const [file, coverPath, title] = process.argv.slice(2);
const cover = fs.readFileSync(coverPath);
const say = (message) => fs.writeSync(1, `${JSON.stringify(message)}\n`);

say({ ready: true });
process.stdin.once('data', () => {
  say({ start: true });
  addon
    .writeTags(file, { title, image: { data: cover, picType: 'CoverFront' } })
    .then(
      () => say({ done: true }),
      (error) => say({ failed: error.message }),
    )
    .finally(() => process.exit(0));
});
