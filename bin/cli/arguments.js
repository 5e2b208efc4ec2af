'use strict';
// The command line: a command, its options and its operands. Value options
// take the next argument whatever it looks like (`--title -x` sets the title
// to "-x") or the text after "=" (`--title=-x`); "--" ends the options.

class UsageError extends Error {
  constructor(message, command) {
    super(message);
    this.command = command;
  }
}

const U32_MAX = 4294967295;

// kind: 'flag' (no value), 'value' (the last one given wins), 'list'
// (repeatable, every value kept in order).
const shared = {
  help: { kind: 'flag', short: 'h' },
};
const manyFiles = {
  recursive: { kind: 'flag', short: 'r' },
  jobs: { kind: 'value', short: 'j' },
};
const tagFields = {
  title: { kind: 'value' },
  artist: { kind: 'list' },
  album: { kind: 'value' },
  year: { kind: 'value' },
  genre: { kind: 'value' },
  track: { kind: 'value' },
  disc: { kind: 'value' },
  'album-artist': { kind: 'list' },
  comment: { kind: 'value' },
  cover: { kind: 'value' },
  remove: { kind: 'list' },
};

// The fields --remove takes: the record's names, and the field options'
// own spellings (--artist, --album-artist, --cover) for the same fields.
const REMOVABLE = {
  title: 'title',
  artists: 'artists',
  artist: 'artists',
  album: 'album',
  year: 'year',
  genre: 'genre',
  track: 'track',
  albumArtists: 'albumArtists',
  'album-artist': 'albumArtists',
  comment: 'comment',
  disc: 'disc',
  image: 'image',
  cover: 'image',
  allImages: 'allImages',
};
// The option that sets each removable field.
const SETTING_OPTION = {
  title: 'title',
  artists: 'artist',
  album: 'album',
  year: 'year',
  genre: 'genre',
  track: 'track',
  albumArtists: 'album-artist',
  comment: 'comment',
  disc: 'disc',
  image: 'cover',
};

const COMMANDS = {
  read: { ...shared, ...manyFiles, pictures: { kind: 'value' } },
  write: { ...shared, ...manyFiles, ...tagFields },
  clear: { ...shared, ...manyFiles },
  cover: { ...shared, set: { kind: 'value' } },
};

function findOption(known, arg, command) {
  if (arg.startsWith('--')) {
    const name = arg.slice(2);
    if (Object.hasOwn(known, name)) return name;
  } else {
    const found = Object.keys(known).find((name) => known[name].short === arg.slice(1));
    if (found) return found;
  }
  throw new UsageError(`unknown option ${arg}`, command);
}

// Splits the arguments after the command name into options and operands.
function parseCommandArguments(command, args) {
  const known = COMMANDS[command];
  const options = {};
  const operands = [];
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--') {
      operands.push(...args.slice(i + 1));
      break;
    }
    if (arg === '-' || !arg.startsWith('-')) {
      operands.push(arg);
      continue;
    }
    const equals = arg.startsWith('--') ? arg.indexOf('=') : -1;
    const name = findOption(known, equals === -1 ? arg : arg.slice(0, equals), command);
    const { kind } = known[name];
    if (kind === 'flag') {
      if (equals !== -1) throw new UsageError(`option --${name} takes no value`, command);
      options[name] = true;
      continue;
    }
    let value;
    if (equals !== -1) value = arg.slice(equals + 1);
    else if (i + 1 < args.length) value = args[++i];
    else throw new UsageError(`option --${name} needs a value`, command);
    if (kind === 'list') (options[name] ??= []).push(value);
    else options[name] = value;
  }
  return { options, operands };
}

function parseWholeNumber(text, what, command, { min = 0, max = U32_MAX } = {}) {
  if (!/^[0-9]+$/.test(text) || Number(text) < min || Number(text) > max) {
    const range = max === U32_MAX ? `${min} or more` : `from ${min} to ${max}`;
    throw new UsageError(`${what} must be a whole number ${range}, not '${text}'`, command);
  }
  return Number(text);
}

// "3", "3/12" or "/12" as an ApiPosition: { no: 3 }, { no: 3, of: 12 }, { of: 12 }.
function parsePosition(text, option, command) {
  const match = /^([^/]*)(?:\/(.*))?$/.exec(text);
  const [, no, of] = match;
  if (no === '' && (of === undefined || of === '')) {
    throw new UsageError(`--${option} wants N, N/M or /M, not '${text}'`, command);
  }
  const position = {};
  if (no !== '') position.no = parseWholeNumber(no, `the number of --${option}`, command);
  if (of !== undefined) position.of = parseWholeNumber(of, `the total of --${option}`, command);
  return position;
}

// The tag record that `write` merges into each file, without the cover
// (whose bytes are read later).
function tagsFromOptions(options, command) {
  const tags = {};
  if (options.title !== undefined) tags.title = options.title;
  if (options.artist) tags.artists = options.artist;
  if (options.album !== undefined) tags.album = options.album;
  if (options.year !== undefined) tags.year = parseWholeNumber(options.year, '--year', command);
  if (options.genre !== undefined) tags.genre = options.genre;
  if (options.track !== undefined) tags.track = parsePosition(options.track, 'track', command);
  if (options['album-artist']) tags.albumArtists = options['album-artist'];
  if (options.comment !== undefined) tags.comment = options.comment;
  if (options.disc !== undefined) tags.disc = parsePosition(options.disc, 'disc', command);
  for (const name of options.remove ?? []) {
    if (!Object.hasOwn(REMOVABLE, name)) {
      const names = Object.keys(REMOVABLE).join(', ');
      throw new UsageError(`--remove takes a field name (${names}), not '${name}'`, command);
    }
    const field = REMOVABLE[name];
    const setting = SETTING_OPTION[field];
    if (setting !== undefined && options[setting] !== undefined) {
      throw new UsageError(`--remove ${name} and --${setting} name the same field`, command);
    }
    tags[field] = null;
  }
  return tags;
}

// The whole command line: { command, options, operands } or { help } or
// { version }. Throws a UsageError for anything it cannot make sense of.
function parseCommandLine(argv) {
  const [first, ...rest] = argv;
  if (first === undefined) throw new UsageError('no command given');
  if (first === '--help' || first === '-h') return { help: null };
  if (first === '--version' || first === '-V') return { version: true };
  if (first === 'help') {
    if (rest.length > 1) throw new UsageError('help takes at most one command name');
    if (rest.length === 1 && !Object.hasOwn(COMMANDS, rest[0])) {
      throw new UsageError(`unknown command '${rest[0]}'`);
    }
    return { help: rest[0] ?? null };
  }
  if (!Object.hasOwn(COMMANDS, first)) throw new UsageError(`unknown command '${first}'`);
  const command = first;
  const { options, operands } = parseCommandArguments(command, rest);
  if (options.help) return { help: command };

  if (options.jobs !== undefined) {
    options.jobs = parseWholeNumber(options.jobs, '--jobs', command, { min: 1, max: 256 });
  }
  if (command === 'cover') {
    if (options.set !== undefined && operands.length !== 1) {
      throw new UsageError('cover --set takes one audio file', command);
    }
    if (operands.length < 1 || operands.length > 2) {
      throw new UsageError('cover takes an audio file and, optionally, an output file', command);
    }
  } else if (operands.length === 0) {
    throw new UsageError('no file given', command);
  }
  if (command === 'write') {
    options.tags = tagsFromOptions(options, command);
    if (Object.keys(options.tags).length === 0 && options.cover === undefined) {
      throw new UsageError('nothing to write: give at least one field option', command);
    }
  }
  return { command, options, operands };
}

module.exports = { COMMANDS, UsageError, parseCommandLine, parsePosition };
