'use strict';
// The command line tool: parses the arguments, runs a command, and gives the
// exit status (0 every file succeeded, 1 some failed, 2 usage error).

const path = require('node:path');
const { UsageError, parseCommandLine } = require('./arguments.js');
const { commands } = require('./commands.js');
const { helpText, usageHint } = require('./help.js');

const packageRoot = path.resolve(__dirname, '..', '..');

function usageFailure(io, error) {
  io.stderr.write(`tagsmith: ${error.message}\n${usageHint(error.command)}\n`);
  return 2;
}

async function main(argv, io = { stdout: process.stdout, stderr: process.stderr }) {
  let parsed;
  try {
    parsed = parseCommandLine(argv);
  } catch (error) {
    if (error instanceof UsageError) return usageFailure(io, error);
    throw error;
  }
  if (parsed.help !== undefined) {
    io.stdout.write(helpText(parsed.help));
    return 0;
  }
  if (parsed.version) {
    io.stdout.write(`${require(path.join(packageRoot, 'package.json')).version}\n`);
    return 0;
  }
  // Loaded only now, so that help and usage errors work without a build.
  const tagsmith = require(packageRoot);
  try {
    return await commands[parsed.command](tagsmith, parsed, io);
  } catch (error) {
    if (error instanceof UsageError) return usageFailure(io, error);
    throw error;
  }
}

module.exports = { main };
