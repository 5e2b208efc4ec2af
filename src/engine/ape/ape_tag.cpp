#include "engine/ape/ape_tag.h"

#include <array>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_items.h"
#include "engine/ape/ape_model.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

Result<std::array<uint8_t, ApeFooter::kSize>> read_block_at(ByteStream& stream, uint64_t offset) {
  std::array<uint8_t, ApeFooter::kSize> block{};
  if (auto moved = stream.seek(offset); !moved) return unexpected(std::move(moved).error());
  if (auto read = read_exact(stream, block); !read) return unexpected(std::move(read).error());
  return block;
}

// Whether an "APETAGEX" block right before the items is another tag's
// footer rather than this tag's header: it does not say it is a header,
// it is a footer that could end a tag there (a known version, a size that
// fits before it), and it is not a copy of this tag's own numbers under a
// footer that announces a header (a header whose flags were damaged).
bool is_footer_of_a_tag_before(const ApeFooter& block, const ApeFooter& footer, bool announced,
                               uint64_t block_end, uint64_t lowest_start) {
  if ((block.flags & kApeIsHeaderFlag) != 0) return false;
  if (announced && block.size == footer.size && block.item_count == footer.item_count) {
    return false;
  }
  return validate_ape_footer(block, block_end - lowest_start, ParsingMode::BestAttempt).has_value();
}

// Whether the 32 bytes before the items are the tag's header. Found from the
// footer: the header is an "APETAGEX" block there, whatever its fields say
// (a header that disagrees with a sound footer is damaged, and left as
// audio it would stay behind as 32 stray bytes when the tag is replaced).
// Without one the tag is taken to start at its first item, so that bytes
// before it (another tag's footer, audio) are never counted as part of the
// tag. Strict parsing fails for a header announced and missing, and for one
// that disagrees with the footer.
Result<bool> header_present(ByteStream& stream, const ApeFooter& footer, uint64_t items_start,
                            uint64_t lowest_start, ParsingMode mode) {
  const bool announced = static_cast<ApeVersion>(footer.version) == ApeVersion::V2 &&
                         (footer.flags & kApeHasHeaderFlag) != 0;
  std::optional<ApeFooter> header;
  if (items_start >= lowest_start + ApeFooter::kSize) {
    auto block = read_block_at(stream, items_start - ApeFooter::kSize);
    if (!block) return unexpected(std::move(block).error());
    header = parse_ape_block(*block);
  }
  if (header && is_footer_of_a_tag_before(*header, footer, announced, items_start, lowest_start)) {
    header.reset();
  }
  if (!header) {
    if (announced && mode == ParsingMode::Strict) {
      return unexpected(Error::bad_data(std::nullopt, "APE tag: the announced header is missing"));
    }
    return false;
  }
  const bool agrees = announced && header->version == footer.version &&
                      header->size == footer.size && header->item_count == footer.item_count &&
                      (header->flags & kApeIsHeaderFlag) != 0;
  if (!agrees && mode == ParsingMode::Strict) {
    return unexpected(
        Error::bad_data(std::nullopt, "APE tag: the header disagrees with the footer"));
  }
  return true;
}

}  // namespace

Result<std::optional<ApeTagLocation>> read_ape_tag_ending_at(ByteStream& stream, uint64_t end,
                                                             const ReadOptions& options,
                                                             uint64_t lowest_start) {
  if (end < ApeFooter::kSize) return std::optional<ApeTagLocation>{};
  auto block = read_block_at(stream, end - ApeFooter::kSize);
  if (!block) return unexpected(std::move(block).error());
  const std::optional<ApeFooter> footer = parse_ape_block(*block);
  if (!footer) return std::optional<ApeTagLocation>{};
  if (auto valid = validate_ape_footer(*footer, end, options.parsing_mode); !valid) {
    return unexpected(std::move(valid).error());
  }

  const auto version = static_cast<ApeVersion>(footer->version);
  const uint64_t items_start = end - footer->size;
  auto has_header =
      header_present(stream, *footer, items_start, lowest_start, options.parsing_mode);
  if (!has_header) return unexpected(std::move(has_header).error());

  if (auto moved = stream.seek(items_start); !moved) return unexpected(std::move(moved).error());
  auto bytes = read_vector(stream, footer->items_size());
  if (!bytes) return unexpected(std::move(bytes).error());
  auto items = parse_ape_items(*bytes, footer->item_count, version, options.parsing_mode);
  if (!items) return unexpected(std::move(items).error());

  ApeTagLocation location;
  location.tag = std::make_unique<ApeTag>(version, footer->flags, *has_header, std::move(*items));
  location.start = *has_header ? items_start - ApeFooter::kSize : items_start;
  return std::optional<ApeTagLocation>(std::move(location));
}

}  // namespace tagsmith::engine
