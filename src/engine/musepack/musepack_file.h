// Musepack SV7 ("MP+") and SV8 ("MPCK"), with trailing APE and ID3v1 tags.
#pragma once

#include <string_view>

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound. The layout's saves of an SV8
// file first walk its packets to where the trailing tags begin, and are
// refused ("Mpc: " + kUnclearAudioEnd + " (<damage>), so the tags cannot be
// saved") when the packets do not end there with a stream-end packet.
Result<ReadResult> read_musepack_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
