#include "engine/trailing/trailing_tags.h"

#include <array>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_tag.h"
#include "engine/id3v1/id3v1_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

// Whether the last 32 bytes before `end` are an APE footer.
Result<bool> ape_footer_ends_at(ByteStream& stream, uint64_t end) {
  if (end < ApeFooter::kSize) return false;
  std::array<uint8_t, ApeFooter::kSize> block{};
  if (auto moved = stream.seek(end - ApeFooter::kSize); !moved) {
    return unexpected(std::move(moved).error());
  }
  if (auto read = read_exact(stream, block); !read) return unexpected(std::move(read).error());
  return parse_ape_block(block).has_value();
}

}  // namespace

Result<TrailingTags> read_trailing_tags(ByteStream& stream, uint64_t audio_start,
                                        const ReadOptions& options, TrailingScan scan) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  TrailingTags found;
  uint64_t end = *size;

  // An APE footer at the very end means that the APE tag ends the data and
  // no ID3v1 tag follows it. Looking for "TAG" first would be wrong for an
  // APE tag of 131 bytes with its header: the "TAG" inside "APETAGEX" then
  // lies exactly 128 bytes before the end.
  bool ape_at_end = false;
  if (scan.look_for_ape && end >= audio_start + ApeFooter::kSize) {
    auto footer = ape_footer_ends_at(stream, end);
    if (!footer) return unexpected(std::move(footer).error());
    ape_at_end = *footer;
  }

  if (!ape_at_end && scan.look_for_id3v1 && end >= audio_start + Id3v1Tag::kSize) {
    std::array<uint8_t, Id3v1Tag::kSize> bytes{};
    if (auto moved = stream.seek(end - Id3v1Tag::kSize); !moved) {
      return unexpected(std::move(moved).error());
    }
    if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
    if (auto id3v1 = Id3v1Tag::parse(bytes)) {
      found.id3v1 = std::move(id3v1);
      end -= Id3v1Tag::kSize;
    }
  }

  if (scan.look_for_ape) {
    auto ape = read_ape_tag_ending_at(stream, end, options);
    if (!ape) return unexpected(std::move(ape).error());
    if (*ape && (*ape)->start >= audio_start) {
      end = (*ape)->start;
      found.ape = std::move((*ape)->tag);
    }
  }

  found.audio_end = end;
  return found;
}

}  // namespace tagsmith::engine
