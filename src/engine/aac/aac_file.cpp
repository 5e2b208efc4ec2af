#include "engine/aac/aac_file.h"

namespace tagsmith::engine {

Result<AacScan> scan_aac_file(ByteStream& stream, const ReadOptions& options) {
  // ADTS files carry no APE tag, only an ID3v1 tag at the end.
  TrailingScan id3v1_only;
  id3v1_only.look_for_ape = false;
  const FrameStreamKind<AdtsFrameKind> kind{FileType::Aac, "no ADTS frame found", id3v1_only};
  return scan_frame_stream(stream, options, kind);
}

Result<ReadResult> read_aac_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_aac_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
