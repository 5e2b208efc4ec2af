/*
 * Splits the text of a frame into strings and turns each into UTF-8. The encoding sets the size of
 * a code unit, which decides how a terminator is recognised and how far to step over it. A byte
 * order found in one string carries over to later ones, so a decoder belongs to one frame and must
 * be given its strings in stored order.
 */
#include "engine/id3v2/text_decoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tagsmith::engine::id3v2 {

Result<TextEncoding> text_encoding_from_byte(uint8_t byte, uint8_t major) {
  if (major == 2 && byte > 1) {
    return unexpected(Error::id3v2("ID3v2.2 only supports Latin-1 and UTF-16 encodings"));
  }
  if (byte > 3) return unexpected(Error::text_decode("Found an invalid text encoding"));
  // The enumerators are 0 to 3, so the cast relies on the range check above.
  return static_cast<TextEncoding>(byte);
}

size_t TextDecoder::unit() const noexcept {
  return encoding_ == TextEncoding::Utf16 || encoding_ == TextEncoding::Utf16Be ? 2 : 1;
}

size_t TextDecoder::find_terminator(std::span<const uint8_t> bytes) const noexcept {
  if (unit() == 1) {
    const void* hit = std::memchr(bytes.data(), 0, bytes.size());
    return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes.data())
               : bytes.size();
  }
  // Steps by whole units: in the big-endian bytes 00 41 01 00 00 42 the two adjacent zeros belong
  // to different characters and end nothing.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
  }
  return bytes.size();
}

std::string TextDecoder::decode(std::span<const uint8_t> bytes) {
  switch (encoding_) {
    case TextEncoding::Latin1: return latin1_to_utf8(bytes);
    case TextEncoding::Utf16:
      if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        order_ = Utf16Order::LittleEndian;
        bytes = bytes.subspan(2);
      } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        order_ = Utf16Order::BigEndian;
        bytes = bytes.subspan(2);
      }
      return utf16_to_utf8(bytes, order_);
    case TextEncoding::Utf16Be: return utf16_to_utf8(bytes, Utf16Order::BigEndian);
    case TextEncoding::Utf8: {
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // Some writers put a byte-order mark before UTF-8 text; it is no part of it.
      if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
      return sanitize_utf8(text);
    }
  }
  return {};
}

std::string TextDecoder::terminated(ByteReader& reader) {
  const std::span<const uint8_t> rest = reader.peek_rest();
  const size_t end = find_terminator(rest);
  std::string text = decode(rest.first(end));
  // Without a terminator `end` is already the size of the rest, and the minimum keeps the skip
  // within it.
  reader.skip(std::min(rest.size(), end + unit()));
  return text;
}

std::vector<std::string> TextDecoder::values(std::span<const uint8_t> bytes, size_t max_values) {
  // A lone zero byte after UTF-16 text is a one-byte terminator some writers use.
  if (unit() == 2 && bytes.size() % 2 == 1 && bytes.back() == 0)
    bytes = bytes.first(bytes.size() - 1);
  // Drops a single terminator: the Latin-1 bytes 61 00 00 become 61 00, which gives "a" and then
  // an empty value.
  if (bytes.size() >= unit() && find_terminator(bytes.last(unit())) == 0 &&
      bytes.size() % unit() == 0) {
    bytes = bytes.first(bytes.size() - unit());
  }

  std::vector<std::string> values;
  for (;;) {
    // Values past the limit are dropped without being decoded; a limit of zero gives an empty
    // list.
    if (values.size() == max_values) break;
    const size_t end = find_terminator(bytes);
    values.push_back(decode(bytes.first(end)));
    // Tested after the push, so empty data still gives one empty value.
    if (end == bytes.size()) break;
    bytes = bytes.subspan(end + unit());
  }
  return values;
}

std::string latin1_until_nul(std::span<const uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return latin1_to_utf8(bytes.first(static_cast<size_t>(end - bytes.begin())));
}

}  // namespace tagsmith::engine::id3v2
