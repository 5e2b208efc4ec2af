/*
 * Runs the shared frame-stream scan with the MPEG frame kind and its error text; the plain read
 * does the same scan and hands on only its read result.
 */
#include "engine/mpeg/mpeg_file.h"

namespace tagsmith::engine {

Result<MpegScan> scan_mpeg_file(ByteStream& stream, const ReadOptions& options) {
  const FrameStreamKind<MpegFrameKind> kind{FileType::Mpeg, "no MPEG audio frame found",
                                            TrailingScan{}};
  return scan_frame_stream(stream, options, kind);
}

Result<ReadResult> read_mpeg_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_mpeg_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
