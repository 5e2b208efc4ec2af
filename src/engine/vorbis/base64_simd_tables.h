// The 16-entry tables with which the vector decoders classify and translate
// base64 characters by their two nibbles (the technique of Muła and Lemire,
// "Faster Base64 Encoding and Decoding Using AVX2 Instructions"), built here
// from the alphabet.
//
// Checking: the high nibbles fall into classes that accept the same set of
// low nibbles. `by_high[h]` is the class bit of h; `by_low[l]` holds the bits
// of the classes that refuse l. A character is outside the alphabet exactly
// when by_low[low] & by_high[high] is not zero.
//
// Translating: a character's value is the character plus an offset that
// depends on its high nibble only, except that '+' and '/' share one: '/'
// looks its offset up one place lower (at index 1, which no other character
// of the alphabet uses).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tagsmith::engine::base64_simd {

using NibbleTable = std::array<uint8_t, 16>;

struct NibbleTables {
  NibbleTable by_low{};
  NibbleTable by_high{};
  NibbleTable offsets{};  // value minus character, modulo 256
};

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr size_t offset_index(unsigned char c) {
  return (c >> 4) - (c == '/' ? 1 : 0);
}

// Fails to compile (a throw during constant evaluation) if the alphabet did
// not fit the scheme.
constexpr NibbleTables make_nibble_tables() {
  std::array<uint16_t, 16> accepted_lows{};  // by high nibble
  for (const char c : kAlphabet) {
    const auto u = static_cast<unsigned char>(c);
    accepted_lows[u >> 4] |= static_cast<uint16_t>(1u << (u & 0x0F));
  }

  NibbleTables tables;
  std::array<uint16_t, 8> classes{};
  size_t class_count = 0;
  for (size_t high = 0; high < 16; ++high) {
    size_t found = 0;
    while (found < class_count && classes[found] != accepted_lows[high]) ++found;
    if (found == class_count) {
      if (class_count == classes.size()) throw "more than eight classes of high nibbles";
      classes[class_count++] = accepted_lows[high];
    }
    tables.by_high[high] = static_cast<uint8_t>(1u << found);
  }
  for (size_t low = 0; low < 16; ++low) {
    for (size_t k = 0; k < class_count; ++k) {
      if (!(classes[k] & (1u << low))) tables.by_low[low] |= static_cast<uint8_t>(1u << k);
    }
  }

  std::array<bool, 16> taken{};
  for (size_t value = 0; value < kAlphabet.size(); ++value) {
    const auto c = static_cast<unsigned char>(kAlphabet[value]);
    const auto offset = static_cast<uint8_t>(value - c);
    const size_t index = offset_index(c);
    if (taken[index] && tables.offsets[index] != offset) throw "offset not shared by a nibble";
    taken[index] = true;
    tables.offsets[index] = offset;
  }
  return tables;
}

inline constexpr NibbleTables kNibbleTables = make_nibble_tables();

}  // namespace tagsmith::engine::base64_simd
