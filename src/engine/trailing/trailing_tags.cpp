#include "engine/trailing/trailing_tags.h"

#include <array>
#include <optional>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/id3v1/id3v1_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

// Whether an APE tag ending at `end` could lie within the data after
// `audio_start`: there is room for a footer, and a footer found there
// declares no more bytes than that. Bytes that only look like a footer of a
// larger tag belong to the audio. (Judged against the audio rather than
// against the whole data, so that the verdict survives a save that resizes
// the tags before the audio.)
Result<bool> ape_tag_may_end_at(ByteStream& stream, uint64_t audio_start, uint64_t end) {
  if (end < audio_start + ApeFooter::kSize) return false;
  std::array<uint8_t, ApeFooter::kSize> bytes{};
  if (auto moved = stream.seek(end - ApeFooter::kSize); !moved) {
    return unexpected(std::move(moved).error());
  }
  if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
  const std::optional<ApeFooter> footer = parse_ape_block(bytes);
  return footer && footer->size <= end - audio_start;
}

// Whether the data ends with the footer of an APE tag. The last 128 bytes
// are then that tag's end, not an ID3v1 tag, even when they begin with "TAG"
// (which an item's value, or the audio before a small tag, may hold just
// there).
Result<bool> ends_with_ape_footer(ByteStream& stream, uint64_t end) {
  if (end < ApeFooter::kSize) return false;
  std::array<uint8_t, ApeFooter::kSize> bytes{};
  if (auto moved = stream.seek(end - ApeFooter::kSize); !moved) {
    return unexpected(std::move(moved).error());
  }
  if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
  const std::optional<ApeFooter> footer = parse_ape_block(bytes);
  return footer && (footer->flags & kApeIsHeaderFlag) == 0 &&
         (footer->version == static_cast<uint32_t>(ApeVersion::V1) ||
          footer->version == static_cast<uint32_t>(ApeVersion::V2));
}

}  // namespace

Result<TrailingTags> read_trailing_tags(ByteStream& stream, uint64_t audio_start,
                                        const ReadOptions& options, TrailingScan scan) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  TrailingTags found;
  uint64_t end = *size;
  found.id3v1_range = {end, 0};

  bool id3v1_possible = scan.look_for_id3v1 && end >= audio_start + Id3v1Tag::kSize;
  if (id3v1_possible && scan.look_for_ape) {
    auto ape_last = ends_with_ape_footer(stream, end);
    if (!ape_last) return unexpected(std::move(ape_last).error());
    id3v1_possible = !*ape_last;
  }
  if (id3v1_possible) {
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
  Result<bool> possible = false;
  if (scan.look_for_ape) possible = ape_tag_may_end_at(stream, audio_start, end);
  if (!possible) return unexpected(std::move(possible).error());
  if (*possible) {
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
