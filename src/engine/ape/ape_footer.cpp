#include "engine/ape/ape_footer.h"

#include <algorithm>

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
  if (reader.overrun()) return std::nullopt;
  std::copy(reserved.begin(), reserved.end(), footer.reserved.begin());
  return footer;
}

Result<void> validate_ape_footer(const ApeFooter& footer, uint64_t end, ParsingMode mode) {
  if (footer.version != static_cast<uint32_t>(ApeVersion::V1) &&
      footer.version != static_cast<uint32_t>(ApeVersion::V2)) {
    return unexpected(Error::bad_data(std::nullopt, "APE tag: unknown version"));
  }
  if (footer.size < ApeFooter::kSize || footer.size > end)
    return unexpected(Error::size_mismatch());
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

}  // namespace tagsmith::engine
