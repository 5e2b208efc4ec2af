#!/usr/bin/env node
// Checks the dynamic symbols of a built add-on (any ELF target: it reads them
// with readelf).
//
//   node tools/check_symbols.js exports ADDON
//     the add-on exports napi_register_module_v1 and nothing else;
//   node tools/check_symbols.js host ADDON LIBNODE NODE_VERSION_H [COMPILE_COMMANDS]
//     besides that, every symbol the add-on leaves for its host to provide (an
//     undefined symbol without a version: the C and C++ runtimes and zlib
//     version theirs) is exported by the host library LIBNODE, and no Node-API
//     function it calls, nor the NAPI_VERSION it was compiled for, is newer
//     than the Node-API version of that host (NAPI_VERSION in its
//     node_version.h).
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const ENTRY = 'napi_register_module_v1';

class CheckFailure extends Error {}

// The dynamic symbol table: [{ name, version, defined, binding, visibility }].
function dynamicSymbols(file) {
  const result = spawnSync('readelf', ['--dyn-syms', '--wide', file], {
    encoding: 'utf8',
    maxBuffer: 1 << 30,
  });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new CheckFailure(`readelf failed on ${file}: ${result.stderr}`);
  const symbols = [];
  for (const line of result.stdout.split('\n')) {
    // Num: Value Size Type Bind Vis Ndx Name
    const fields = line.trim().split(/\s+/);
    if (fields.length < 8 || !/^\d+:$/.test(fields[0])) continue;
    const [, , , type, binding, visibility, index, ...rest] = fields;
    const full = rest.join(' ');
    // "name@VERSION (2)" or "name@@VERSION": the version after the first @.
    const at = full.indexOf('@');
    const name = at === -1 ? full : full.slice(0, at);
    const version = at === -1 ? null : full.slice(at).replace(/^@+/, '').split(' ')[0];
    if (name === '') continue;
    symbols.push({ name, version, type, binding, visibility, defined: index !== 'UND' });
  }
  return symbols;
}

function machine(file) {
  const result = spawnSync('readelf', ['--file-header', file], { encoding: 'utf8' });
  if (result.status !== 0) throw new CheckFailure(`readelf failed on ${file}: ${result.stderr}`);
  return /Machine:\s+(.*)/.exec(result.stdout)?.[1].trim() ?? 'unknown';
}

function exported(symbols) {
  return symbols.filter(
    (s) => s.defined && s.binding !== 'LOCAL' && s.visibility !== 'HIDDEN' && s.type !== 'SECTION',
  );
}

function checkExports(addon) {
  const names = exported(dynamicSymbols(addon)).map((s) => s.name);
  if (names.length !== 1 || names[0] !== ENTRY) {
    throw new CheckFailure(
      `${addon} must export ${ENTRY} only; it exports:\n  ${names.join('\n  ')}`,
    );
  }
  console.log(`symbols: ${path.relative(root, addon)} (${machine(addon)}) exports ${ENTRY} only`);
}

// The Node-API version that introduced each function, from the
// node-api-headers package (its lists are cumulative: v2 holds v1's).
function nodeApiVersions() {
  const lists = require(require.resolve('node-api-headers/symbols.js', { paths: [root] }));
  const introduced = new Map();
  const versions = Object.keys(lists)
    .map((key) => Number(key.slice(1)))
    .sort((a, b) => a - b);
  for (const version of versions) {
    const { js_native_api_symbols: js, node_api_symbols: node } = lists[`v${version}`];
    for (const name of [...js, ...node]) if (!introduced.has(name)) introduced.set(name, version);
  }
  return introduced;
}

function hostNodeApiVersion(nodeVersionHeader) {
  const text = fs.readFileSync(nodeVersionHeader, 'utf8');
  const napi = /^#define NAPI_VERSION\s+(\d+)/m.exec(text);
  if (!napi) throw new CheckFailure(`no NAPI_VERSION in ${nodeVersionHeader}`);
  const part = (name) => new RegExp(`^#define NODE_${name}_VERSION\\s+(\\d+)`, 'm').exec(text)?.[1];
  const node = [part('MAJOR'), part('MINOR'), part('PATCH')].join('.');
  return { napi: Number(napi[1]), node };
}

// The NAPI_VERSION values the add-on's sources were compiled with.
function compiledNodeApiVersions(compileCommands) {
  const entries = JSON.parse(fs.readFileSync(compileCommands, 'utf8'));
  const found = new Set();
  for (const entry of entries) {
    const command = entry.command ?? (entry.arguments ?? []).join(' ');
    for (const match of command.matchAll(/-DNAPI_VERSION=(\d+)/g)) found.add(Number(match[1]));
  }
  return [...found];
}

function checkHost(addon, libnode, nodeVersionHeader, compileCommands) {
  checkExports(addon);
  const addonMachine = machine(addon);
  const hostMachine = machine(libnode);
  if (addonMachine !== hostMachine) {
    throw new CheckFailure(`${addon} is for ${addonMachine}, ${libnode} for ${hostMachine}`);
  }
  const provided = new Set(exported(dynamicSymbols(libnode)).map((s) => s.name));
  const introduced = nodeApiVersions();
  const host = hostNodeApiVersion(nodeVersionHeader);
  // Undefined and unversioned (the C and C++ runtimes version theirs), not
  // weak (weak ones such as __gmon_start__ may stay unresolved).
  const unresolved = dynamicSymbols(addon).filter(
    (s) => !s.defined && s.version === null && s.binding !== 'WEAK',
  );
  const needed = unresolved.filter(
    (s) => introduced.has(s.name) || /^(napi|node_api)_/.test(s.name),
  );
  const missing = needed.filter((s) => !provided.has(s.name)).map((s) => s.name);
  if (missing.length > 0) {
    throw new CheckFailure(
      `${libnode} does not export what the add-on needs:\n  ${missing.join('\n  ')}`,
    );
  }
  const unknown = needed.filter((s) => !introduced.has(s.name)).map((s) => s.name);
  if (unknown.length > 0) {
    throw new CheckFailure(`not in any Node-API version:\n  ${unknown.join('\n  ')}`);
  }
  // The rest comes from the add-on's other libraries (zlib); none of it may
  // be the host's internals, which differ from one Node.js build to another.
  const others = unresolved.filter((s) => !needed.includes(s));
  const internals = others.filter((s) =>
    /^(uv_|_ZN4node|_ZN2v8|_ZNK2v8|ares_|OPENSSL_|SSL_)/.test(s.name),
  );
  if (internals.length > 0) {
    throw new CheckFailure(
      `the add-on needs the host's internals, not Node-API:\n  ${internals.map((s) => s.name).join('\n  ')}`,
    );
  }
  const newest = needed.reduce(
    (best, s) =>
      introduced.get(s.name) > best.version
        ? { version: introduced.get(s.name), name: s.name }
        : best,
    { version: 0, name: null },
  );
  if (newest.version > host.napi) {
    throw new CheckFailure(
      `${newest.name} needs Node-API ${newest.version}; the host provides ${host.napi}`,
    );
  }
  let compiled = '';
  if (compileCommands) {
    const versions = compiledNodeApiVersions(compileCommands);
    if (versions.length === 0) throw new CheckFailure(`no -DNAPI_VERSION in ${compileCommands}`);
    const highest = Math.max(...versions);
    if (highest > host.napi) {
      throw new CheckFailure(
        `compiled for NAPI_VERSION ${highest}; the host provides ${host.napi}`,
      );
    }
    compiled = `, compiled for NAPI_VERSION ${highest}`;
  }
  console.log(
    `symbols: the ${addonMachine} add-on leaves ${needed.length} Node-API functions to its host; ` +
      `${path.basename(libnode)} (Node ${host.node}, Node-API ${host.napi}) exports every one; ` +
      `the newest is Node-API ${newest.version} (${newest.name})${compiled}` +
      (others.length
        ? `; left to its other libraries: ${others.map((s) => s.name).join(', ')}`
        : ''),
  );
}

function main(argv) {
  const [mode, ...args] = argv;
  if (mode === 'exports' && args.length === 1) return checkExports(path.resolve(args[0]));
  if (mode === 'host' && (args.length === 3 || args.length === 4)) {
    return checkHost(...args.map((arg) => path.resolve(arg)));
  }
  console.error(
    'usage: check_symbols.js exports ADDON\n' +
      '       check_symbols.js host ADDON LIBNODE NODE_VERSION_H [COMPILE_COMMANDS]',
  );
  process.exit(2);
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    if (!(error instanceof CheckFailure)) throw error;
    console.error(`symbols: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { checkExports, checkHost, dynamicSymbols };
