/*
 * Encodes bytes as base64 by joining each three into a 24-bit number and looking up its four 6-bit
 * digits, with a shorter last group for leftover bytes.
 */
#include <string_view>

#include "engine/vorbis/base64.h"

namespace tagsmith::engine {

std::string encode_base64(std::span<const uint8_t> bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Filled with "=" beforehand, so the tail writes only its digits. Four bytes give (4 + 2) / 3 *
  // 4 = 8 characters, the last two left as padding.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* next = out.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, next += 4) {
    const uint32_t group =
        (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    next[0] = kAlphabet[group >> 18];
    next[1] = kAlphabet[(group >> 12) & 0x3F];
    next[2] = kAlphabet[(group >> 6) & 0x3F];
    next[3] = kAlphabet[group & 0x3F];
  }
  const size_t tail = bytes.size() - i;  // 1 or 2 bytes left: 2 or 3 digits and padding
  if (tail > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (tail == 2) group |= uint32_t{bytes[i + 1]} << 8;
    next[0] = kAlphabet[group >> 18];
    next[1] = kAlphabet[(group >> 12) & 0x3F];
    if (tail == 2) next[2] = kAlphabet[(group >> 6) & 0x3F];
  }
  return out;
}

}  // namespace tagsmith::engine
