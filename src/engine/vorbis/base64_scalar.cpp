#include <array>

#include "engine/vorbis/base64_decoders.h"

namespace tagsmith::engine {
namespace {

// Invalid characters set bits above the 24 bits that a group of four fills.
constexpr uint32_t kInvalid = 0xFF000000u;

using Table = std::array<uint32_t, 256>;

// The value of each character, shifted to its place in a group of four.
constexpr Table make_table(unsigned shift) {
  Table table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<uint32_t>(i) << shift;
  }
  return table;
}

constexpr Table kFirst = make_table(18);
constexpr Table kSecond = make_table(12);
constexpr Table kThird = make_table(6);
constexpr Table kFourth = make_table(0);

}  // namespace

bool decode_base64_digits_scalar(std::string_view digits, std::span<uint8_t> out) noexcept {
  const size_t groups = digits.size() / 4;
  const size_t tail = digits.size() % 4;  // 0, 2 or 3 characters: 0, 1 or 2 bytes
  const auto* in = reinterpret_cast<const unsigned char*>(digits.data());
  uint8_t* next = out.data();
  uint32_t invalid = 0;
  for (size_t i = 0; i < groups; ++i, in += 4, next += 3) {
    const uint32_t group = kFirst[in[0]] | kSecond[in[1]] | kThird[in[2]] | kFourth[in[3]];
    invalid |= group;
    next[0] = static_cast<uint8_t>(group >> 16);
    next[1] = static_cast<uint8_t>(group >> 8);
    next[2] = static_cast<uint8_t>(group);
  }
  if (tail >= 2) {
    const uint32_t group = kFirst[in[0]] | kSecond[in[1]] | (tail == 3 ? kThird[in[2]] : 0);
    invalid |= group;
    next[0] = static_cast<uint8_t>(group >> 16);
    if (tail == 3) next[1] = static_cast<uint8_t>(group >> 8);
  }
  // Checked once at the end: bad text is rare, and decoding on is harmless.
  return (invalid & kInvalid) == 0;
}

}  // namespace tagsmith::engine
