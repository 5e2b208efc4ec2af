// FLAC: an optional leading ID3v2 tag, then "fLaC" and the metadata blocks.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// Reads the file from the start of the stream: its tags, enough of the audio
// structure to know the file is sound, and its layout (flac_layout.h), from
// which a save rewrites the metadata.
Result<ReadResult> read_flac_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
