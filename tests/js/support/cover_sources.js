'use strict';
// Audio files with large front covers, built from the published ID3v2.4
// layout in front of the MPEG frames of a fixture: the pictures of the
// fixtures are a few hundred bytes, too small to show what happens to the
// memory of real covers.

const fs = require('node:fs');
const path = require('node:path');
const { fixtureBytes } = require('./addon.js');

function synchsafe(size) {
  return Buffer.from([(size >> 21) & 0x7f, (size >> 14) & 0x7f, (size >> 7) & 0x7f, size & 0x7f]);
}

function frame(id, body) {
  return Buffer.concat([Buffer.from(id, 'latin1'), synchsafe(body.length), Buffer.alloc(2), body]);
}

// The picture bytes of cover `seed`: no two covers alike.
function coverBytes(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + seed * 13 + (i >> 8)) & 0xff;
  return bytes;
}

// An MP3 whose tag holds a title and a JPEG front cover of `size` bytes.
function mp3WithCover(size, seed) {
  const title = frame('TIT2', Buffer.from(`\x03Cover ${seed}`, 'latin1'));
  const apic = frame('APIC', Buffer.concat([
    Buffer.from('\x00image/jpeg\x00\x03\x00', 'latin1'),
    coverBytes(size, seed),
  ]));
  const body = Buffer.concat([title, apic]);
  const header = Buffer.concat([Buffer.from('ID3\x04\x00\x00', 'latin1'), synchsafe(body.length)]);
  return Buffer.concat([header, body, fixtureBytes('mp3/id3v1-only.mp3')]);
}

// `count` such files in `dir`, covers of `size` bytes: their paths.
function writeMp3sWithCovers(dir, count, size) {
  return Array.from({ length: count }, (_, seed) => {
    const file = path.join(dir, `cover-${seed}.mp3`);
    fs.writeFileSync(file, mp3WithCover(size, seed));
    return file;
  });
}

module.exports = { coverBytes, mp3WithCover, writeMp3sWithCovers };
