#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/vorbis/base64.h"

namespace tagsmith::engine {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, first character first.
struct PairTable {
  std::array<std::array<char, 2>, 4096> pairs{};
  constexpr PairTable() {
    for (size_t value = 0; value < pairs.size(); ++value) {
      pairs[value] = {kAlphabet[value >> 6], kAlphabet[value & 0x3F]};
    }
  }
};
constexpr PairTable kPairs;

// The groups of three whole bytes at the start of `bytes`, each as two
// lookups of twelve bits; returns where the text goes on.
char* encode_groups(std::span<const uint8_t> bytes, char* next) noexcept {
  const uint8_t* in = bytes.data();
  for (size_t i = 0; i + 3 <= bytes.size(); i += 3, next += 4) {
    const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(next, kPairs.pairs[group >> 12].data(), 2);
    std::memcpy(next + 2, kPairs.pairs[group & 0xFFF].data(), 2);
  }
  return next;
}

// The last one or two bytes: two or three digits and padding.
void encode_tail(std::span<const uint8_t> tail, char* next) noexcept {
  if (tail.empty()) return;
  uint32_t group = uint32_t{tail[0]} << 16;
  if (tail.size() == 2) group |= uint32_t{tail[1]} << 8;
  next[0] = kAlphabet[group >> 18];
  next[1] = kAlphabet[(group >> 12) & 0x3F];
  next[2] = tail.size() == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
  next[3] = '=';
}

}  // namespace

void encode_base64_to(std::span<const uint8_t> first, std::span<const uint8_t> second,
                      char* out) noexcept {
  const size_t first_whole = first.size() / 3 * 3;
  out = encode_groups(first.first(first_whole), out);
  std::span<const uint8_t> rest = second;
  if (const size_t left = first.size() - first_whole; left != 0) {
    // The group that the two parts share: the end of `first` and the start
    // of `second`.
    std::array<uint8_t, 3> joined{};
    std::copy(first.begin() + static_cast<std::ptrdiff_t>(first_whole), first.end(),
              joined.begin());
    const size_t taken = std::min(3 - left, second.size());
    std::copy_n(second.begin(), taken, joined.begin() + static_cast<std::ptrdiff_t>(left));
    if (left + taken < 3) {
      encode_tail(std::span<const uint8_t>(joined).first(left + taken), out);
      return;
    }
    out = encode_groups(joined, out);
    rest = second.subspan(taken);
  }
  const size_t rest_whole = rest.size() / 3 * 3;
  out = encode_groups(rest.first(rest_whole), out);
  encode_tail(rest.subspan(rest_whole), out);
}

std::string encode_base64(std::span<const uint8_t> bytes) {
  std::string out(static_cast<size_t>(base64_size(bytes.size())), '=');
  encode_base64_to(bytes, {}, out.data());
  return out;
}

}  // namespace tagsmith::engine
