/*
 * Parses, checks and writes the fixed block that frames an APE tag. Parsing only recognises the
 * preamble and copies the numbers, so validate_ape_footer() has to accept them before the sizes
 * and counts are relied on. Writing takes its size field from the caller, and ape_size_field()
 * computes one that fits.
 */
#include "engine/ape/ape_footer.h"

#include <algorithm>
#include <limits>

#include "engine/ape/ape_model.h"
#include "engine/io/byte_reader.h"

namespace tagsmith::engine {

std::optional<ApeFooter> parse_ape_block(std::span<const uint8_t> bytes) noexcept {
  ByteReader reader(bytes);
  const auto preamble = reader.chars(8);
  if (preamble != "APETAGEX") return std::nullopt;
  ApeFooter footer;
  footer.version = reader.u32le();
  footer.size = reader.u32le();
  footer.item_count = reader.u32le();
  footer.flags = reader.u32le();
  const auto reserved = reader.bytes(footer.reserved.size());
  // One check after all the reads covers a block cut short anywhere past the preamble.
  if (reader.overrun()) return std::nullopt;
  std::copy(reserved.begin(), reserved.end(), footer.reserved.begin());
  return footer;
}

Result<void> validate_ape_footer(const ApeFooter& footer, uint64_t end, ParsingMode mode) {
  if (footer.version != static_cast<uint32_t>(ApeVersion::V1) &&
      footer.version != static_cast<uint32_t>(ApeVersion::V2)) {
    return unexpected(Error::bad_data(std::nullopt, "APE tag: unknown version"));
  }
  // Must come before items_size(), which subtracts 32 unsigned and would wrap to a huge number for
  // a smaller size.
  if (footer.size < ApeFooter::kSize || footer.size > end)
    return unexpected(Error::size_mismatch());
  // A size of 54 leaves 22 bytes of items, room for two of the smallest 11-byte items, so a count
  // of 3 is refused.
  const uint64_t holdable = footer.items_size() / ApeFooter::kMinItemSize;
  if (footer.item_count > holdable || footer.item_count > ApeFooter::kMaxItems) {
    return unexpected(Error::bad_data(std::nullopt, "APE tag: more items than the tag can hold"));
  }
  const bool reserved_zero =
      std::all_of(footer.reserved.begin(), footer.reserved.end(), [](uint8_t b) { return b == 0; });
  if (mode == ParsingMode::Strict && !reserved_zero) {
    return unexpected(Error::bad_data(std::nullopt, "APE tag: reserved bytes are not zero"));
  }
  return {};
}

std::optional<uint32_t> ape_size_field(uint64_t items_size) noexcept {
  constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
  // Subtracting from the limit keeps the test itself from overflowing; the largest size accepted
  // is 4294967263, which gives 4294967295.
  if (items_size > kLargest - ApeFooter::kSize) return std::nullopt;
  return static_cast<uint32_t>(items_size + ApeFooter::kSize);
}

void write_ape_block(ByteWriter& out, const ApeFooter& block) {
  out.chars("APETAGEX");
  out.u32le(block.version);
  out.u32le(block.size);
  out.u32le(block.item_count);
  out.u32le(block.flags);
  out.zeros(block.reserved.size());
}

}  // namespace tagsmith::engine
