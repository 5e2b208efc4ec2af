// WavPack: an optional leading ID3v2 tag, "wvpk" blocks, trailing APE and ID3v1 tags.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_wavpack_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
