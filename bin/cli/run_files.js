'use strict';
// Runs one operation over many files: a bounded number of calls in flight,
// results reported in the order of the files, a progress line on a terminal,
// and a summary at the end.

// Calls `work(item)` for every item with at most `limit` calls unsettled at
// any time, and `report({ item, value } or { item, error })` for each, in the
// order of `items`. The results wait in order, so they are bounded as well.
async function runInOrder(items, limit, work, report) {
  const waiting = [];
  let next = 0;
  const start = () => {
    const item = items[next++];
    waiting.push(
      Promise.resolve()
        .then(() => work(item))
        .then(
          (value) => ({ item, value }),
          (error) => ({ item, error }),
        ),
    );
  };
  while (next < items.length && waiting.length < limit) start();
  while (waiting.length > 0) {
    const outcome = await waiting.shift();
    if (next < items.length) start();
    await report(outcome);
  }
}

// "[12/340] read music/a.mp3" on one line of a terminal, redrawn at most ten
// times a second; nothing at all when the stream is no terminal or there is
// only one file.
class Progress {
  constructor(stream, total, verb) {
    this.stream = stream;
    this.total = total;
    this.verb = verb;
    this.active = Boolean(stream.isTTY) && total > 1;
    this.shown = false;
    this.lastDrawn = 0;
  }

  update(done, file) {
    if (!this.active) return;
    const now = Date.now();
    if (this.shown && now - this.lastDrawn < 100 && done < this.total) return;
    this.lastDrawn = now;
    const width = Math.max(20, (this.stream.columns || 80) - 1);
    const line = `[${done}/${this.total}] ${this.verb} ${file}`;
    this.stream.write(`\r\x1b[K${line.length > width ? line.slice(0, width - 1) + '…' : line}`);
    this.shown = true;
  }

  // Takes the line away before other output goes to the same stream.
  clear() {
    if (!this.shown) return;
    this.stream.write('\r\x1b[K');
    this.shown = false;
  }
}

function plural(count, noun) {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}

function summary(command, verb, succeeded, failed) {
  const total = succeeded + failed;
  if (failed === 0) return `tagsmith ${command}: ${plural(total, 'file')} ${verb}`;
  return `tagsmith ${command}: ${plural(total, 'file')}, ${succeeded} ${verb}, ${failed} failed`;
}

// One line for a failed file: the module's code and its message, or the
// message alone for a failure of our own or of the file system (whose
// message already starts with its code).
function failureLine(file, error) {
  const message = error?.message ?? String(error);
  if (typeof error?.code === 'string' && !message.startsWith(error.code)) {
    return `tagsmith: ${file}: ${error.code}: ${message}`;
  }
  return `tagsmith: ${file}: ${message}`;
}

// Runs `work(file)` over the entries of expandOperands; `onResult(file,
// value)` handles each success in order. Returns the exit status: 0 when
// every file succeeded, 1 otherwise.
async function runFiles(entries, { command, verb, jobs, stderr, work, onResult = () => {} }) {
  const progress = new Progress(stderr, entries.length, verb);
  let succeeded = 0;
  let failed = 0;
  const attempt = (entry) => {
    if (entry.error !== undefined) throw new Error(entry.error);
    return work(entry.file);
  };
  await runInOrder(entries, jobs, attempt, async ({ item, value, error }) => {
    if (error === undefined) {
      try {
        await onResult(item.file, value);
        succeeded++;
      } catch (reportError) {
        error = reportError;
      }
    }
    if (error !== undefined) {
      failed++;
      progress.clear();
      stderr.write(failureLine(item.file, error) + '\n');
    }
    progress.update(succeeded + failed, item.file);
  });
  progress.clear();
  stderr.write(summary(command, verb, succeeded, failed) + '\n');
  return failed === 0 ? 0 : 1;
}

module.exports = { Progress, failureLine, runFiles, runInOrder, summary };
