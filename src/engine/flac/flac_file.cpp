/*
 * Turns the parsed metadata and the stream's size into a ReadResult, passing the tags on first and
 * then handing the blocks to the layout.
 */
#include "engine/flac/flac_file.h"

#include "engine/flac/flac_layout.h"
#include "engine/flac/flac_metadata.h"

namespace tagsmith::engine {

Result<ReadResult> read_flac_file(ByteStream& stream, const ReadOptions& options) {
  auto metadata = read_flac_metadata(stream, options);
  if (!metadata) return unexpected(std::move(metadata).error());
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  ReadResult result;
  result.file_type = FileType::Flac;
  if (metadata->id3v2) result.tags.push_back(std::move(metadata->id3v2));
  if (metadata->comments) result.tags.push_back(std::move(metadata->comments));
  // The length is the distance to the marker: offsets 0 and 1024 give 1024 bytes, equal offsets an
  // empty range.
  const ByteRange id3v2{metadata->id3v2_offset, metadata->marker_offset - metadata->id3v2_offset};
  result.layout = std::make_unique<FlacLayout>(
      id3v2, metadata->marker_offset, std::move(metadata->blocks), metadata->audio_offset, *size);
  return result;
}

}  // namespace tagsmith::engine
