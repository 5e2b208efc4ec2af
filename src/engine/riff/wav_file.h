// WAV: the RIFF/WAVE chunks, an ID3v2 tag in an "ID3 " or "id3 " chunk, LIST INFO.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_wav_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
