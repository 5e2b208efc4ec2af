#include "engine/mpeg/mpeg_file.h"

#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

Result<MpegScan> scan_mpeg_file(ByteStream& stream, const ReadOptions& options) {
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());

  auto frame = find_frame_header<MpegFrameHeader>(stream, leading->end, options.max_junk_bytes,
                                                  MpegFrameHeader::kSize, parse_mpeg_frame_header);
  if (!frame) return unexpected(std::move(frame).error());
  if (!*frame) return unexpected(Error::bad_data(FileType::Mpeg, "no MPEG audio frame found"));
  const uint64_t first_frame = (*frame)->offset;

  MpegScan scan;
  scan.result.file_type = FileType::Mpeg;
  scan.first_frame = (*frame)->header;
  scan.layout.leading_tags_end = leading->end;
  scan.layout.first_frame = first_frame;
  if (leading->tag) scan.result.tags.push_back(std::move(leading->tag));

  if (options.read_tags) {
    auto trailing = read_trailing_tags(stream, first_frame, options);
    if (!trailing) return unexpected(std::move(trailing).error());
    scan.layout.audio_end = trailing->audio_end;
    if (trailing->ape) scan.result.tags.push_back(std::move(trailing->ape));
    if (trailing->id3v1) scan.result.tags.push_back(std::move(trailing->id3v1));
  } else {
    auto size = stream.size();
    if (!size) return unexpected(std::move(size).error());
    scan.layout.audio_end = *size;
  }
  return scan;
}

Result<ReadResult> read_mpeg_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_mpeg_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
