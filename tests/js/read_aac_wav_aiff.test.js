'use strict';
// readTags and readTagsFromBuffer over the AAC (ADTS), WAV and AIFF fixtures:
// the ID3v2 tag is the primary one in each; ID3v1, RIFF INFO and the AIFF text
// chunks are never used.

const { describe, test } = require('node:test');
const {
  pictures,
  image,
  EMPTY_TAG,
  FULL_RECORD,
  assertReadsAs,
  assertReadFails,
} = require('./support/id3_records.js');

function table(name, rows) {
  describe(name, () => {
    for (const [file, expected] of rows) {
      test(file, () => assertReadsAs(file, expected));
    }
  });
}

const aacFront = image(pictures.red, 'CoverFront', 'image/png', 'aac front');
const aifcFront = image(pictures.blue, 'CoverFront', 'image/jpeg', 'aifc front');

table('AAC (ADTS)', [
  ['aac/untagged.aac', {}],
  ['aac/id3v1-only.aac', {}],
  [
    // The ID3v1.1 tag at the end holds other values for every field.
    'aac/id3v24-and-id3v1.aac',
    {
      title: 'AAC Title',
      artists: ['P, Q'],
      year: 2020,
      track: { no: 1, of: 4 },
      albumArtists: [],
      image: aacFront,
      allImages: [aacFront],
    },
  ],
]);

table('WAV', [
  // mutagen's "id3 " chunk after the data chunk.
  ['wav/id3-chunk-by-mutagen.wav', FULL_RECORD],
  // "ID3 " before the data chunk, after a chunk of odd size and its pad byte.
  [
    'wav/ID3-upper-after-odd-chunk.wav',
    { ...EMPTY_TAG, title: 'Upper chunk', albumArtists: ['Wave Band'] },
  ],
  ['wav/list-info-only.wav', {}],
  // Sizes of 0xFFFFFFFF, as a file written to a pipe has them.
  ['wav/piped-by-ffmpeg.wav', {}],
  ['wav/list-info-and-id3.wav', { ...EMPTY_TAG, title: 'ID3 Title' }],
]);

table('AIFF and AIFF-C', [
  ['aiff/id3-chunk-by-mutagen.aiff', FULL_RECORD],
  [
    // ffmpeg writes an odd-sized "ID3 " chunk (with its pad byte) and a NAME chunk.
    'aiff/id3-chunk-by-ffmpeg.aiff',
    {
      title: 'FF Title',
      artists: ['FF Artist'],
      album: 'FF Album',
      year: 2018,
      genre: 'Pop',
      track: { no: 4, of: 10 },
      albumArtists: ['FF Band'],
    },
  ],
  [
    'aiff/aifc-id3-chunk.aifc',
    {
      ...EMPTY_TAG,
      title: 'AIFF-C Title',
      albumArtists: ['C Band'],
      image: aifcFront,
      allImages: [aifcFront],
    },
  ],
  ['aiff/text-chunks-only.aiff', {}],
]);

describe('audio that cannot be described fails the read', () => {
  for (const file of ['wav/no-fmt-fails.wav', 'aiff/no-comm-fails.aiff']) {
    test(file, () => assertReadFails(file, 'Failed to read audio file'));
  }
});
