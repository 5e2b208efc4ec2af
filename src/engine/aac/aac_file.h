// AAC in ADTS frames: a leading ID3v2 tag, the frames, a trailing ID3v1 tag.
#pragma once

#include "engine/aac/adts_header.h"
#include "engine/io/byte_stream.h"
#include "engine/mpeg/frame_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// A read ADTS file with the layout a writer needs.
using AacScan = FrameStreamScan<AdtsHeader>;

// Reads the leading ID3v2 tag, finds the first ADTS header within the junk
// limit behind it, and reads a trailing ID3v1 tag (AAC files carry no APE
// tag). The frames themselves are not read.
Result<AacScan> scan_aac_file(ByteStream& stream, const ReadOptions& options);

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_aac_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
