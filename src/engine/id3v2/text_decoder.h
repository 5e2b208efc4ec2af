// The text fields of frames: an encoding byte, then strings that end at a
// terminator (one zero byte, or two aligned zero bytes in UTF-16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/io/byte_reader.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine::id3v2 {

enum class TextEncoding : uint8_t { Latin1 = 0, Utf16 = 1, Utf16Be = 2, Utf8 = 3 };

// The encoding of an encoding byte. ID3v2.2 knows only Latin-1 and UTF-16;
// ID3v2.3 tags that use the two later encodings are accepted as well.
Result<TextEncoding> text_encoding_from_byte(uint8_t byte, uint8_t major);

// Decodes the strings of one frame into UTF-8. In UTF-16 every string may
// carry its own byte-order mark; a string without one is read in the order of
// the last mark seen (little-endian before any).
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding) noexcept : encoding_(encoding) {}

  // One string up to its terminator, which is consumed; without a terminator
  // the string runs to the end.
  std::string terminated(ByteReader& reader);

  // The rest of a frame as a list of values separated by terminators. One
  // trailing terminator ends the last value rather than starting an empty
  // one. At most `max_values` values are kept.
  std::vector<std::string> values(std::span<const uint8_t> bytes, size_t max_values);

 private:
  size_t unit() const noexcept;
  // The index of the first terminator in bytes, or bytes.size().
  size_t find_terminator(std::span<const uint8_t> bytes) const noexcept;
  std::string decode(std::span<const uint8_t> bytes);

  TextEncoding encoding_;
  Utf16Order order_ = Utf16Order::LittleEndian;
};

// Latin-1 text up to the first zero byte (URLs, MIME types).
std::string latin1_until_nul(std::span<const uint8_t> bytes);

}  // namespace tagsmith::engine::id3v2
