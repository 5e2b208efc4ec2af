// WAV: the RIFF/WAVE chunks (or RF64/BW64 ones, rf64_form.h), an ID3v2 tag in
// an "ID3 " or "id3 " chunk, LIST INFO.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"
#include "engine/riff/iff_chunks.h"
#include "engine/riff/wav_format.h"

namespace tagsmith::engine {

// A read WAV file with the layout a writer needs to rewrite its chunks.
struct WavScan {
  ReadResult result;
  IffForm form;  // every chunk header, in file order
  WavFormat format;
};

// Walks the chunks, checks the "fmt " chunk and reads the tag chunks (the
// first ID3v2 chunk and the first LIST INFO chunk). The "data" payload is
// never read.
Result<WavScan> scan_wav_file(ByteStream& stream, const ReadOptions& options);

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_wav_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
