'use strict';
// The four commands over the module. Each returns its exit status.

const fs = require('node:fs/promises');
const os = require('node:os');
const { UsageError } = require('./arguments.js');
const { expandOperands } = require('./files.js');
const { fileIdentity, oneCallPerFile } = require('./one_call_per_file.js');
const { showPictures } = require('./pictures.js');
const { runFiles } = require('./run_files.js');

function defaultJobs() {
  const processors = os.availableParallelism?.() ?? os.cpus().length;
  return Math.min(32, Math.max(2, 2 * processors));
}

// Writes to a stream and waits while its buffer is full, so that a long
// listing never piles up in memory.
function writeTo(stream, text) {
  return new Promise((resolve, reject) => {
    const flushed = stream.write(text, (error) => (error ? reject(error) : undefined));
    if (flushed) resolve();
    else stream.once('drain', resolve);
  });
}

// The bytes of a picture named by --cover or --set: a file that cannot be
// read is a usage error, before any audio file is touched.
async function readImageOption(file, option, command) {
  try {
    return await fs.readFile(file);
  } catch (error) {
    throw new UsageError(`cannot read the picture of ${option}: ${error.message}`, command);
  }
}

function indent(text) {
  return text.replace(/\n/g, '\n  ');
}

async function read(tagsmith, { options, operands }, io) {
  const entries = await expandOperands(operands, options);
  const directory = options.pictures;
  if (directory !== undefined) {
    try {
      await fs.mkdir(directory, { recursive: true });
    } catch (error) {
      throw new UsageError(`cannot use ${directory} for --pictures: ${error.message}`, 'read');
    }
  }
  const savedNames = new Set();
  let printed = 0;
  const status = await runFiles(entries, {
    command: 'read',
    verb: 'read',
    jobs: options.jobs ?? defaultJobs(),
    stderr: io.stderr,
    work: (file) => tagsmith.readTags(file),
    // In the order of the files, so that when two files would save a
    // picture under one name, the one named first keeps it.
    onResult: async (file, read) => {
      const tags = await showPictures(file, read, { directory, savedNames });
      const element = indent(JSON.stringify({ file, tags }, null, 2));
      return writeTo(io.stdout, `${printed++ === 0 ? '[\n' : ',\n'}  ${element}`);
    },
  });
  await writeTo(io.stdout, printed === 0 ? '[]\n' : '\n]\n');
  return status;
}

async function write(tagsmith, { options, operands }, io) {
  const tags = { ...options.tags };
  if (options.cover !== undefined) {
    tags.image = {
      data: await readImageOption(options.cover, '--cover', 'write'),
      picType: 'CoverFront',
    };
  }
  const entries = await expandOperands(operands, options);
  const files = entries.map((entry) => entry.file);
  return runFiles(entries, {
    command: 'write',
    verb: 'written',
    jobs: options.jobs ?? defaultJobs(),
    stderr: io.stderr,
    work: await oneCallPerFile(files, (file) => tagsmith.writeTags(file, tags)),
  });
}

async function clear(tagsmith, { options, operands }, io) {
  const entries = await expandOperands(operands, options);
  const files = entries.map((entry) => entry.file);
  return runFiles(entries, {
    command: 'clear',
    verb: 'cleared',
    jobs: options.jobs ?? defaultJobs(),
    stderr: io.stderr,
    work: await oneCallPerFile(files, (file) => tagsmith.clearTags(file)),
  });
}

async function cover(tagsmith, { options, operands }, io) {
  const [file, out = '-'] = operands;
  const common = { command: 'cover', jobs: 1, stderr: io.stderr };
  if (options.set !== undefined) {
    const image = await readImageOption(options.set, '--set', 'cover');
    return runFiles([{ file }], {
      ...common,
      verb: 'changed',
      work: (audio) => tagsmith.writeCoverImageToFile(audio, image),
    });
  }
  if (out === '-' && io.stdout.isTTY) {
    throw new UsageError('the picture bytes would go to a terminal: name OUT or redirect', 'cover');
  }
  // The picture would replace the audio it was taken from.
  if (out !== '-' && (await fileIdentity(out)) === (await fileIdentity(file))) {
    throw new UsageError(`OUT is the audio file ${file} itself`, 'cover');
  }
  return runFiles([{ file }], {
    ...common,
    verb: 'saved',
    work: async (audio) => {
      const bytes = await tagsmith.readCoverImageFromFile(audio);
      if (bytes === null) throw new Error('has no front cover');
      if (out === '-') await writeTo(io.stdout, bytes);
      else await fs.writeFile(out, bytes);
    },
  });
}

module.exports = { commands: { read, write, clear, cover }, defaultJobs };
