// The 32-byte block that ends (footer) and may start (header) an APE tag:
// "APETAGEX", version, size of items + footer, item count, tag flags and
// 8 reserved bytes, every number little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/error.h"
#include "engine/io/byte_writer.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

struct ApeFooter {
  static constexpr uint64_t kSize = 32;
  // The smallest item: value size, flags, a two-byte key and its NUL.
  static constexpr uint64_t kMinItemSize = 4 + 4 + 2 + 1;
  // More items than any real tag holds; a count above it is damage.
  static constexpr uint32_t kMaxItems = 65536;

  uint32_t version = 0;
  uint32_t size = 0;  // items + footer, not the header
  uint32_t item_count = 0;
  uint32_t flags = 0;
  std::array<uint8_t, 8> reserved{};

  uint64_t items_size() const noexcept { return uint64_t{size} - kSize; }
};

// Parses the block when it starts with "APETAGEX"; nullopt otherwise.
std::optional<ApeFooter> parse_ape_block(std::span<const uint8_t> bytes) noexcept;

// Checks a footer found just before `end`: a known version, a size that
// holds the footer and fits in the `end` bytes before it, and an item count
// that the size can hold. Strict parsing also wants the reserved bytes zero.
Result<void> validate_ape_footer(const ApeFooter& footer, uint64_t end, ParsingMode mode);

// The size field (items and footer, not the header) of a tag whose items
// take `items_size` bytes, or nullopt when it passes 32 bits.
std::optional<uint32_t> ape_size_field(uint64_t items_size) noexcept;

// Appends the block: "APETAGEX", the numbers, and zero reserved bytes.
void write_ape_block(ByteWriter& out, const ApeFooter& block);

}  // namespace tagsmith::engine
