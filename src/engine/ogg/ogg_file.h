// Ogg Vorbis, Opus and Speex: the first logical stream's header packets and
// its comment packet.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

Result<ReadResult> read_ogg_vorbis_file(ByteStream& stream, const ReadOptions& options);
Result<ReadResult> read_opus_file(ByteStream& stream, const ReadOptions& options);
Result<ReadResult> read_speex_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
