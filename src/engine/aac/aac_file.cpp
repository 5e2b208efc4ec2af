#include "engine/aac/aac_file.h"

#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

Result<AacScan> scan_aac_file(ByteStream& stream, const ReadOptions& options) {
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());

  auto frame = find_frame_header<AdtsHeader>(stream, leading->end, options.max_junk_bytes,
                                             AdtsHeader::kSize, parse_adts_header);
  if (!frame) return unexpected(std::move(frame).error());
  if (!*frame) return unexpected(Error::bad_data(FileType::Aac, "no ADTS frame found"));
  const uint64_t first_frame = (*frame)->offset;

  AacScan scan;
  scan.result.file_type = FileType::Aac;
  scan.first_frame = (*frame)->header;
  scan.layout.leading_tags_end = leading->end;
  scan.layout.first_frame = first_frame;
  if (leading->tag) scan.result.tags.push_back(std::move(leading->tag));

  if (options.read_tags) {
    TrailingScan id3v1_only;
    id3v1_only.look_for_ape = false;
    auto trailing = read_trailing_tags(stream, first_frame, options, id3v1_only);
    if (!trailing) return unexpected(std::move(trailing).error());
    scan.layout.audio_end = trailing->audio_end;
    if (trailing->id3v1) scan.result.tags.push_back(std::move(trailing->id3v1));
  } else {
    auto size = stream.size();
    if (!size) return unexpected(std::move(size).error());
    scan.layout.audio_end = *size;
  }
  return scan;
}

Result<ReadResult> read_aac_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_aac_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
