/*
 * Walks the elements of a leading EBML header until it meets DocType, and returns a view of that
 * element's bytes. Each step reads an ID and a size with read_var_int, then skips the payload.
 * Malformed or cut-off elements end the walk with no result.
 */
#include "sniff/ebml_header.h"

namespace tagsmith::sniff {
namespace {

constexpr uint32_t kDocTypeId = 0x4282;

// An EBML variable-length integer: the count of leading zero bits of the
// first byte gives its length (1 to `max_length` bytes).
struct VarInt {
  uint64_t value = 0;  // without the length marker bit
  uint64_t raw = 0;    // with it, as element IDs are written
  size_t length = 0;
  bool all_ones = false;  // a size of "unknown"
};

std::optional<VarInt> read_var_int(Bytes data, size_t offset, size_t max_length) noexcept {
  if (offset >= data.size()) return std::nullopt;
  const uint8_t first = data[offset];
  size_t length = 1;
  while (length <= max_length && (first & (0x80 >> (length - 1))) == 0) ++length;
  if (length > max_length) return std::nullopt;
  const auto bytes = bytes_at(data, offset, length);
  if (!bytes) return std::nullopt;
  VarInt number;
  number.length = length;
  // For the bytes 42 82 the length is 2 and the marker 0x40, so value becomes 0x282 while raw
  // stays 0x4282, the form kDocTypeId is written in.
  const uint8_t marker = static_cast<uint8_t>(0x80 >> (length - 1));
  number.value = first & (marker - 1);
  number.raw = first;
  bool all_ones = number.value == static_cast<uint64_t>(marker - 1);
  for (size_t i = 1; i < length; ++i) {
    number.value = (number.value << 8) | (*bytes)[i];
    number.raw = (number.raw << 8) | (*bytes)[i];
    all_ones = all_ones && (*bytes)[i] == 0xFF;
  }
  number.all_ones = all_ones;
  return number;
}

}  // namespace

std::optional<std::string_view> ebml_doc_type(Bytes data) noexcept {
  if (!starts_with(data, "\x1A\x45\xDF\xA3")) return std::nullopt;
  const auto header_size = read_var_int(data, 4, 8);
  if (!header_size) return std::nullopt;
  size_t at = 4 + header_size->length;
  size_t end = data.size();
  // An unknown size, or one beyond the data, leaves the end of the data as the limit.
  if (!header_size->all_ones && header_size->value < end - at) {
    end = at + static_cast<size_t>(header_size->value);
  }
  while (at < end) {
    const auto id = read_var_int(data, at, 4);
    if (!id) return std::nullopt;
    const auto size = read_var_int(data, at + id->length, 8);
    if (!size || size->all_ones) return std::nullopt;
    at += id->length + size->length;
    // The size field may itself run past the header's end, so this is tested first: end - at would
    // otherwise wrap around.
    if (at > end || size->value > end - at) return std::nullopt;
    if (id->raw == kDocTypeId) {
      std::string_view type = as_chars(data.subspan(at, static_cast<size_t>(size->value)));
      while (!type.empty() && type.back() == '\0') type.remove_suffix(1);
      return type;
    }
    at += static_cast<size_t>(size->value);
  }
  return std::nullopt;
}

}  // namespace tagsmith::sniff
