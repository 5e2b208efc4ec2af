/*
 * Trims Unicode white space from UTF-8 text without copying: the results are views into the
 * caller's characters. The full trim first runs the leading one, which decodes forwards, then
 * works backwards from the end, finding where the last character starts and decoding it from
 * there. A byte that does not decode gets a code point outside the white space set, so trimming
 * stops at it.
 */
#include "engine/text/white_space.h"

#include <cstdint>

namespace tagsmith::engine {
namespace {

bool is_white_space(uint32_t cp) noexcept {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Decodes the (possibly invalid) UTF-8 character starting at text[i];
// returns its code point and length, or {0xFFFFFFFF, 1} for a bad byte.
struct Decoded {
  uint32_t code_point;
  size_t length;
};

Decoded decode_at(std::string_view text, size_t i) noexcept {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(i);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return {0xFFFFFFFF, 1};
  // Drops the length marker from the lead byte: 0xE2 gives length 3, and 0x7F >> 3 = 0x0F leaves
  // 0x02.
  uint32_t cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return {cp, length};
}

// Start of the character that ends at text[end - 1].
size_t start_of_last(std::string_view text, size_t end) noexcept {
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

}  // namespace

std::string_view trim_leading_white_space(std::string_view text) noexcept {
  size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_at(text, i);
    if (!is_white_space(d.code_point)) break;
    i += d.length;
  }
  return text.substr(i);
}

std::string_view trim_white_space(std::string_view text) noexcept {
  text = trim_leading_white_space(text);
  size_t end = text.size();
  while (end > 0) {
    const size_t start = start_of_last(text, end);
    const Decoded d = decode_at(text, start);
    // The character must reach exactly to `end`. With a space followed by a stray 0x80, the start
    // found is the space, whose length of 1 falls short, so both bytes stay.
    if (start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace tagsmith::engine
