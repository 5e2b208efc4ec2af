'use strict';
// Shared helpers for the JavaScript tests: the built add-on and the fixtures.

const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..', '..');
// TAGSMITH_TEST_ADDON lets a developer test a build from another directory
// (tests only; the package itself always loads build/tagsmith.node).
const addon = process.env.TAGSMITH_TEST_ADDON
  ? require(path.resolve(process.env.TAGSMITH_TEST_ADDON))
  : require(path.join(root, 'index.js'));

function fixture(relative) {
  return path.join(root, 'tests', 'fixtures', relative);
}

function fixtureBytes(relative) {
  return fs.readFileSync(fixture(relative));
}

module.exports = { addon, fixture, fixtureBytes, root };
