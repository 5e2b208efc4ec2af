'use strict';
// The add-on's own exports object, unchanged: its keys and their order are
// exactly those the native module registers.
module.exports = require('./build/tagsmith.node');
