#include "engine/trailing/trailing_tags.h"

#include <array>

#include "engine/ape/ape_tag.h"
#include "engine/id3v1/id3v1_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<TrailingTags> read_trailing_tags(ByteStream& stream, uint64_t audio_start,
                                        const ReadOptions& options, TrailingScan scan) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  TrailingTags found;
  uint64_t end = *size;
  found.id3v1_range = {end, 0};

  if (scan.look_for_id3v1 && end >= audio_start + Id3v1Tag::kSize) {
    std::array<uint8_t, Id3v1Tag::kSize> bytes{};
    if (auto moved = stream.seek(end - Id3v1Tag::kSize); !moved) {
      return unexpected(std::move(moved).error());
    }
    if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
    if (auto id3v1 = Id3v1Tag::parse(bytes)) {
      found.id3v1 = std::move(id3v1);
      end -= Id3v1Tag::kSize;
      found.id3v1_range = {end, Id3v1Tag::kSize};
    }
  }

  found.ape_range = {end, 0};
  if (scan.look_for_ape) {
    auto ape = read_ape_tag_ending_at(stream, end, options);
    if (!ape) return unexpected(std::move(ape).error());
    if (*ape && (*ape)->start >= audio_start) {
      found.ape_range = {(*ape)->start, end - (*ape)->start};
      end = (*ape)->start;
      found.ape = std::move((*ape)->tag);
    }
  }

  found.audio_end = end;
  return found;
}

}  // namespace tagsmith::engine
