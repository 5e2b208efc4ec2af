'use strict';
// The add-on's own exports object, unchanged: its keys and their order are
// exactly those the native module registers.
const path = require('node:path');

const addon = path.join(__dirname, 'build', 'tagsmith.node');
try {
  module.exports = require(addon);
} catch (error) {
  // The add-on is built from source when the package is installed; an npm
  // that skips install scripts leaves no build behind.
  if (error.code !== 'MODULE_NOT_FOUND' || !String(error.message).includes(addon)) throw error;
  throw new Error(
    `tagsmith: ${addon} is missing: the package builds it when it is installed, ` +
      'which needs CMake, a C++20 compiler and the zlib headers. If npm skipped the ' +
      "install script, allow it ('npm install-scripts approve tagsmith') and run " +
      "'npm rebuild tagsmith'.",
    { cause: error },
  );
}
