/*
 * Turns the item area of an APE tag into a list of items, checking each length against the bytes
 * left before using it. The walk moves through one reader, and each item starts where the value
 * before it ended. The parsing mode decides whether damage is an error or is stepped around.
 */
#include "engine/ape/ape_items.h"

#include <algorithm>

#include "engine/io/byte_reader.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kMinKeyLength = 2;
constexpr size_t kMaxKeyLength = 255;

Error damaged_item(std::string_view what) {
  return Error::bad_data(std::nullopt, std::string("APE tag: ") + std::string(what));
}

// The type sits in bits 1 and 2 of the flags, so flags of 0x2 give type 1 and bit 0 plays no part.
// Version 1 items are text whatever their flags say.
ApeItemType item_type(uint32_t flags, ApeVersion version) noexcept {
  if (version == ApeVersion::V1) return ApeItemType::Text;
  return static_cast<ApeItemType>((flags >> 1) & 0x3u);
}

std::string_view as_chars(std::span<const uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool is_valid_ape_key(std::string_view key) noexcept {
  if (key.size() < kMinKeyLength || key.size() > kMaxKeyLength) return false;
  // Bytes above 0x7F fail whether char is signed or not: they compare as negative or as more than
  // 0x7E.
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

Result<std::vector<ApeItem>> parse_ape_items(std::span<const uint8_t> bytes, uint32_t count,
                                             ApeVersion version, ParsingMode mode) {
  const bool strict = mode == ParsingMode::Strict;
  ByteReader reader(bytes);
  std::vector<ApeItem> items;
  // The list grows as items are found rather than being reserved from the count, which may be
  // larger than what the bytes hold.
  for (uint32_t index = 0; index < count; ++index) {
    if (!reader.has(8)) {
      if (strict) return unexpected(damaged_item("fewer items than counted"));
      break;
    }
    const uint32_t value_size = reader.u32le();
    const uint32_t flags = reader.u32le();
    const auto rest = reader.peek_rest();
    const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (nul == rest.end()) {
      if (strict) return unexpected(damaged_item("item key without its terminating NUL"));
      break;
    }
    const std::string_view key = reader.chars(static_cast<size_t>(nul - rest.begin()));
    reader.skip(1);
    if (value_size > reader.remaining()) {
      if (strict) return unexpected(damaged_item("item value past the end of the tag"));
      break;
    }
    const auto value = reader.bytes(value_size);
    // Checked only after the value is consumed, so that skipping leaves the reader at the next
    // item. A skipped item still uses up one of the count.
    if (!is_valid_ape_key(key)) {
      if (strict) return unexpected(damaged_item("invalid item key"));
      continue;
    }
    ApeItem item;
    item.key = std::string(key);
    item.flags = flags;
    item.type = item_type(flags, version);
    item.value.assign(value.begin(), value.end());
    // Outside strict mode the bytes are kept as stored, valid UTF-8 or not, and the generic view
    // sanitizes them when it is built.
    if (strict && (item.type == ApeItemType::Text || item.type == ApeItemType::Locator) &&
        !is_valid_utf8(as_chars(value))) {
      return unexpected(damaged_item("item text is not UTF-8"));
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace tagsmith::engine
