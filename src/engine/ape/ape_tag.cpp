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

// Whether the header that the footer announces is really there: an
// "APETAGEX" block with the footer's size (a header repeats its footer). Without
// one the tag is taken to start at its first item, so that bytes before it
// (another tag's footer, audio) are never counted as part of the tag.
Result<bool> header_present(ByteStream& stream, const ApeFooter& footer, uint64_t items_start,
                            ParsingMode mode) {
  if (items_start >= ApeFooter::kSize) {
    auto block = read_block_at(stream, items_start - ApeFooter::kSize);
    if (!block) return unexpected(std::move(block).error());
    const auto header = parse_ape_block(*block);
    if (header && header->size == footer.size) return true;
  }
  if (mode == ParsingMode::Strict) {
    return unexpected(Error::bad_data(std::nullopt, "APE tag: the announced header is missing"));
  }
  return false;
}

}  // namespace

Result<std::optional<ApeTagLocation>> read_ape_tag_ending_at(ByteStream& stream, uint64_t end,
                                                             const ReadOptions& options) {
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
  bool has_header = false;
  // APEv1 defines no tag flags; only APEv2 tags have headers.
  if (version == ApeVersion::V2 && (footer->flags & kApeHasHeaderFlag) != 0) {
    auto present = header_present(stream, *footer, items_start, options.parsing_mode);
    if (!present) return unexpected(std::move(present).error());
    has_header = *present;
  }

  if (auto moved = stream.seek(items_start); !moved) return unexpected(std::move(moved).error());
  auto bytes = read_vector(stream, footer->items_size());
  if (!bytes) return unexpected(std::move(bytes).error());
  auto items = parse_ape_items(*bytes, footer->item_count, version, options.parsing_mode);
  if (!items) return unexpected(std::move(items).error());

  ApeTagLocation location;
  location.tag = std::make_unique<ApeTag>(version, footer->flags, has_header, std::move(*items));
  location.start = has_header ? items_start - ApeFooter::kSize : items_start;
  return std::optional<ApeTagLocation>(std::move(location));
}

}  // namespace tagsmith::engine
