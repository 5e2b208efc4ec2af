'use strict';
// One of the processes that write one file at once: loads the add-on as the
// tests do, says "ready", waits for a line on stdin, then writes the records
// `label` 0 to COUNT-1 one after another (support/concurrent_records.js) and
// prints what failed.
//
//   node concurrent_writer.js FILE LABEL COUNT

const fs = require('node:fs');
const { addon } = require('./addon.js');
const { record } = require('./concurrent_records.js');

const [file, label, count] = process.argv.slice(2);
fs.writeSync(1, 'ready\n');
process.stdin.once('data', async () => {
  const failures = [];
  for (let k = 0; k < Number(count); k++) {
    try {
      await addon.writeTags(file, record(label, k));
    } catch (error) {
      failures.push(error.message);
    }
  }
  fs.writeSync(1, `${JSON.stringify({ failures })}\n`);
  process.exit(0);
});
