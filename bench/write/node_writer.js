'use strict';
// One measurement of the writing benchmark in its own process, for a Node
// library (see write_args.h for the work):
//
//   node node_writer.js <tagsmith|node-id3|taglib-wasm|node-taglib-sharp> <inflight>
//                       <grow|fit> <title> <cover.jpg> <warm-up file> <file>...
//   node node_writer.js idle <library>     loads the library and the covers, writes
//                                          nothing: the process's own baseline
//   node node_writer.js prepare <file>...  tagsmith writes each file NNNN.ext's own
//                                          corpus title "Track title number N" again,
//                                          so that its tag is laid out as tagsmith
//                                          writes it
//
// With <inflight> calls at a time, every file is written once. Prints
// {"seconds": time of the pass, "files": count, "peakKib": VmHWM}.

const fs = require('node:fs');
const path = require('node:path');

const FRONT_COVER = 3;

function fitTitle(file) {
  return `Track TITLE number ${Number(path.basename(file).split('.')[0])}`;
}

async function loadWriter(library, grow, title, cover) {
  const titleOf = (file) => (grow ? title : fitTitle(file));
  if (library === 'tagsmith') {
    // run.js --addon and --baseline name another build (to measure one against another).
    const tagsmith = require(process.env.TAGSMITH_BENCH_ADDON || path.resolve(__dirname, '..', '..', 'index.js'));
    const image = { data: cover, picType: 'CoverFront', mimeType: 'image/jpeg' };
    return (file) => tagsmith.writeTags(file, grow ? { title, image } : { title: titleOf(file) });
  }
  if (library === 'node-id3') {
    const id3 = require('node-id3');
    const image = { mime: 'image/jpeg', type: { id: FRONT_COVER }, description: '', imageBuffer: cover };
    return async (file) => {
      const result = id3.update(grow ? { title, image } : { title: titleOf(file) }, file);
      if (result !== true) throw result;
    };
  }
  if (library === 'node-taglib-sharp') {
    const { ByteVector, File, Picture, PictureType } = require('node-taglib-sharp');
    const data = ByteVector.fromByteArray(cover);
    return async (file) => {
      const audio = File.createFromPath(file);
      audio.tag.title = titleOf(file);
      if (grow) {
        const others = audio.tag.pictures.filter((p) => p.type !== PictureType.FrontCover);
        const front = Picture.fromFullData(data, PictureType.FrontCover, 'image/jpeg', '');
        audio.tag.pictures = [front, ...others];
      }
      audio.save();
      audio.dispose();
    };
  }
  if (library === 'taglib-wasm') {
    const { TagLib } = await import('taglib-wasm');
    const taglib = await TagLib.initialize();
    const front = { mimeType: 'image/jpeg', data: new Uint8Array(cover), type: 'FrontCover', description: '' };
    return (file) =>
      taglib.edit(file, (audio) => {
        audio.tag().setTitle(titleOf(file));
        if (grow) {
          // MP4 covers carry no picture type: every one of them is a front cover.
          const others = audio.isMP4()
            ? []
            : audio.getPictures().filter((p) => p.type !== 'FrontCover');
          audio.setPictures([front, ...others]);
        }
      });
  }
  throw new Error(`unknown library ${library}`);
}

function ownPeakKib() {
  const line = fs.readFileSync('/proc/self/status', 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
  return line ? Number(line[1]) : -1;
}

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === 'prepare') {
    const tagsmith = require(path.resolve(__dirname, '..', '..', 'index.js'));
    for (const file of args.slice(1)) {
      await tagsmith.writeTags(file, { title: fitTitle(file).replace('TITLE', 'title') });
    }
    return;
  }
  if (args[0] === 'idle') {
    await loadWriter(args[1], true, 'title', Buffer.alloc(0));
    console.log(JSON.stringify({ seconds: 0, files: 0, peakKib: ownPeakKib() }));
    return;
  }
  const [library, inflightText, mode, title, coverPath, warmUp, ...files] = args;
  const cover = fs.readFileSync(coverPath);
  const write = await loadWriter(library, mode === 'grow', title, cover);
  await write(warmUp);

  let next = 0;
  async function lane() {
    while (next < files.length) await write(files[next++]);
  }
  const start = process.hrtime.bigint();
  await Promise.all(Array.from({ length: Number(inflightText) }, lane));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(JSON.stringify({ seconds, files: files.length, peakKib: ownPeakKib() }));
}

main().catch((error) => {
  console.error(error?.message ?? error);
  process.exit(1);
});
