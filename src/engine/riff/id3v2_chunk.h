// The ID3v2 tag of a WAV or AIFF file, which reading takes from the first
// "ID3 " or "id3 " chunk.
#pragma once

#include "engine/read_options.h"
#include "engine/read_result.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

// Reads the chunk's payload as an ID3v2 tag and puts the tag in the result.
Result<void> read_id3v2_chunk(ByteStream& stream, const IffChunk& chunk, const ReadOptions& options,
                              ReadResult& result);

}  // namespace tagsmith::engine
