// AAC in ADTS frames: a leading ID3v2 tag, the frames, a trailing ID3v1 tag.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_aac_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
