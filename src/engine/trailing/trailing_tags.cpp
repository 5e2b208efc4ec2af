#include "engine/trailing/trailing_tags.h"

#include <array>
#include <optional>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_tag.h"
#include "engine/id3v1/id3v1_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

// The APE footer in the last 32 bytes before `end`, if there is one.
Result<std::optional<ApeFooter>> ape_footer_ending_at(ByteStream& stream, uint64_t end) {
  if (end < ApeFooter::kSize) return std::optional<ApeFooter>{};
  std::array<uint8_t, ApeFooter::kSize> block{};
  if (auto moved = stream.seek(end - ApeFooter::kSize); !moved) {
    return unexpected(std::move(moved).error());
  }
  if (auto read = read_exact(stream, block); !read) return unexpected(std::move(read).error());
  return parse_ape_block(block);
}

// Whether an APE tag ending at `end` could lie within the data after
// `audio_start`: there is room for a footer, and a footer found there
// declares no more bytes than that. Bytes that only look like the footer of
// a larger tag belong to the audio. (Judged against the audio rather than
// against the whole data, so that the verdict survives a save that resizes
// the tags before the audio.)
Result<bool> ape_tag_may_end_at(ByteStream& stream, uint64_t audio_start, uint64_t end) {
  if (end < audio_start + ApeFooter::kSize) return false;
  auto footer = ape_footer_ending_at(stream, end);
  if (!footer) return unexpected(std::move(footer).error());
  return *footer && (*footer)->size <= end - audio_start;
}

// At most this many APE tags stacked before the one read are passed over.
constexpr int kMaxStackedApeTags = 8;

struct StackedApeTags {
  uint64_t start = 0;    // where the first of them starts (the end when none)
  bool damaged = false;  // a footer ends where they stop, but its tag does not read
};

// The APE tags stacked right before `end`: tags that an earlier writer left in
// front of the last one. Reading never shows them, and a save replaces them
// with the tag: kept, they would come to light as the file's tag once the
// last one is removed.
Result<StackedApeTags> stacked_ape_tags(ByteStream& stream, uint64_t audio_start, uint64_t end,
                                        const ReadOptions& options) {
  StackedApeTags stacked{end, false};
  for (int tags = 0; tags <= kMaxStackedApeTags; ++tags) {
    if (stacked.start < audio_start + ApeFooter::kSize) break;
    auto footer = ape_footer_ending_at(stream, stacked.start);
    if (!footer) return unexpected(std::move(footer).error());
    if (!*footer) break;
    // Anything that looks like a footer here and is no whole tag within the
    // audio would end the data once the tags after it are replaced.
    const bool fits = (*footer)->size <= stacked.start - audio_start;
    auto ape = fits ? read_ape_tag_ending_at(stream, stacked.start, options, audio_start)
                    : Result<std::optional<ApeTagLocation>>(std::nullopt);
    if (tags == kMaxStackedApeTags || !ape || !*ape || (*ape)->start < audio_start ||
        (*ape)->start >= stacked.start) {
      stacked.damaged = true;
      break;
    }
    stacked.start = (*ape)->start;
  }
  return stacked;
}

}  // namespace

Result<TrailingTags> read_trailing_tags(ByteStream& stream, uint64_t audio_start,
                                        const ReadOptions& options, TrailingScan scan) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  TrailingTags found;
  uint64_t end = *size;
  found.id3v1_range = {end, 0};

  // An APE footer at the very end means that the APE tag ends the data and
  // no ID3v1 tag follows it. Looking for "TAG" first would be wrong for an
  // APE tag of 131 bytes with its header: the "TAG" inside "APETAGEX" then
  // lies exactly 128 bytes before the end.
  bool ape_at_end = false;
  if (scan.look_for_ape && end >= audio_start + ApeFooter::kSize) {
    auto footer = ape_footer_ending_at(stream, end);
    if (!footer) return unexpected(std::move(footer).error());
    ape_at_end = footer->has_value();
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
      found.id3v1_range = {end, Id3v1Tag::kSize};
    }
  }

  found.ape_range = {end, 0};
  Result<bool> possible = false;
  if (scan.look_for_ape) possible = ape_tag_may_end_at(stream, audio_start, end);
  if (!possible) return unexpected(std::move(possible).error());
  if (*possible) {
    auto ape = read_ape_tag_ending_at(stream, end, options, audio_start);
    if (!ape) return unexpected(std::move(ape).error());
    if (*ape && (*ape)->start >= audio_start) {
      found.ape_range = {(*ape)->start, end - (*ape)->start};
      end = (*ape)->start;
      found.ape = std::move((*ape)->tag);
      auto stacked = stacked_ape_tags(stream, audio_start, end, options);
      if (!stacked) return unexpected(std::move(stacked).error());
      found.ape_range = {stacked->start, found.ape_range.end() - stacked->start};
      found.stacked_ape_damaged = stacked->damaged;
      end = stacked->start;
    }
  }

  found.audio_end = end;
  return found;
}

}  // namespace tagsmith::engine
