// MPEG audio (MP1, MP2, MP3): a leading ID3v2 tag, the frames, trailing APE and ID3v1 tags.
#pragma once

#include "engine/io/byte_stream.h"
#include "engine/mpeg/frame_stream.h"
#include "engine/mpeg/mpeg_frame_header.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// A read MPEG audio file with the layout a writer needs.
using MpegScan = FrameStreamScan<MpegFrameHeader>;

// Reads the leading ID3v2 tag, finds the first frame header within the junk
// limit behind it, and reads the trailing APE and ID3v1 tags. The frames
// themselves are not read.
Result<MpegScan> scan_mpeg_file(ByteStream& stream, const ReadOptions& options);

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_mpeg_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
