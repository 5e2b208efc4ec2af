'use strict';
// The files a command works on. Files named on the command line are taken as
// they are (the module recognises audio by its content); a directory is
// walked only with --recursive, and then only its files whose names end in an
// audio extension are taken, in name order. Symbolic links to files are
// followed, links to directories are not (so a walk cannot loop).

const fs = require('node:fs/promises');
const path = require('node:path');

const AUDIO_EXTENSIONS = new Set([
  '.mp3',
  '.mp2',
  '.mp1',
  '.aac',
  '.wav',
  '.aif',
  '.aiff',
  '.aifc',
  '.flac',
  '.ogg',
  '.oga',
  '.opus',
  '.spx',
  '.mp4',
  '.m4a',
  '.m4b',
  '.ape',
  '.mpc',
  '.mp+',
  '.wv',
]);

function isAudioName(name) {
  return AUDIO_EXTENSIONS.has(path.extname(name).toLowerCase());
}

async function isFileOrLinkToFile(entry, full) {
  if (entry.isFile()) return true;
  if (!entry.isSymbolicLink()) return false;
  const target = await fs.stat(full).catch(() => null);
  return target !== null && target.isFile();
}

// Appends { file } for each audio file under `directory`, and { file, error }
// for a directory that cannot be listed (the walk goes on with the others).
async function walk(directory, found) {
  let entries;
  try {
    entries = await fs.readdir(directory, { withFileTypes: true });
  } catch (error) {
    found.push({ file: directory, error: error.message });
    return;
  }
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const entry of entries) {
    const full = path.join(directory, entry.name);
    if (entry.isDirectory()) await walk(full, found);
    else if (isAudioName(entry.name) && (await isFileOrLinkToFile(entry, full))) {
      found.push({ file: full });
    }
  }
}

// Each entry is { file } to work on, or { file, error } for an operand that
// cannot be worked on (a directory without --recursive, an unreadable one).
async function expandOperands(operands, { recursive }) {
  const entries = [];
  for (const operand of operands) {
    const stats = await fs.stat(operand).catch(() => null);
    // Anything that is not a directory goes to the module, which reports a
    // missing or unreadable file in its own words.
    if (stats === null || !stats.isDirectory()) entries.push({ file: operand });
    else if (recursive) await walk(operand, entries);
    else
      entries.push({
        file: operand,
        error: 'is a directory (give --recursive to take its audio files)',
      });
  }
  return entries;
}

module.exports = { AUDIO_EXTENSIONS, expandOperands, isAudioName };
