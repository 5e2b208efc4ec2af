'use strict';
// Sources that are no audio file, and the texts of the system's errors for
// them (the platform's wording, here glibc's).

const { fixture } = require('./addon.js');

function osError(text, number) {
  return `${text} (os error ${number})`;
}

const MISSING_TEXT = osError('No such file or directory', 2);
const DIRECTORY_TEXT = osError('Is a directory', 21);
const NUL_TEXT = 'file name contained an unexpected NUL byte';

// A directory, a path that does not exist, and a path to a real fixture with a
// NUL and more after it (which must not open the fixture).
const DIRECTORY = fixture('mp3');
const MISSING = fixture('mp3/no-such-file.mp3');
const WITH_NUL = `${fixture('mp3/v24-full.mp3')}\0.txt`;

module.exports = { MISSING_TEXT, DIRECTORY_TEXT, NUL_TEXT, DIRECTORY, MISSING, WITH_NUL };
