/*
 * Settles the padding and length of base64 text, sizes the output exactly, then passes the bare
 * digits to one of several character decoders. The list of decoders is built once, on first use,
 * and its last entry serves decode_base64 and decode_base64_shared, while decode_base64_with takes
 * the caller's choice. Bad padding, a bad length and a bad character all end in nullopt.
 */
#include "engine/vorbis/base64.h"

#include <array>

#include "engine/io/block_pool.h"
#include "engine/vorbis/base64_decoders.h"

namespace tagsmith::engine {
namespace {

using DigitsDecoder = bool (*)(std::string_view, std::span<uint8_t>) noexcept;

DigitsDecoder function_of(Base64Decoder decoder) noexcept {
  switch (decoder) {
#if defined(__x86_64__)
    case Base64Decoder::Ssse3: return decode_base64_digits_ssse3;
    case Base64Decoder::Avx2: return decode_base64_digits_avx2;
#endif
#if defined(__aarch64__)
    case Base64Decoder::Neon: return decode_base64_digits_neon;
#endif
    // Also catches decoders of another architecture, whose cases are not compiled in.
    default: return decode_base64_digits_scalar;
  }
}

struct DecoderList {
  std::array<Base64Decoder, 4> decoders{Base64Decoder::Scalar};
  size_t count = 1;

  // Has no bounds check: the four slots suffice because detect_decoders adds at most two entries
  // to the scalar one.
  void add(Base64Decoder decoder) noexcept { decoders[count++] = decoder; }
};

DecoderList detect_decoders() noexcept {
  DecoderList list;
#if defined(__x86_64__)
  // The order of the calls is the ranking: fastest_decoder takes whatever was added last.
  if (base64_ssse3_supported()) list.add(Base64Decoder::Ssse3);
  if (base64_avx2_supported()) list.add(Base64Decoder::Avx2);
#endif
#if defined(__aarch64__)
  list.add(Base64Decoder::Neon);  // Advanced SIMD is part of the base architecture
#endif
  return list;
}

}  // namespace

std::span<const Base64Decoder> available_base64_decoders() noexcept {
  // Static because the returned span points into the list and must outlive the call.
  static const DecoderList list = detect_decoders();
  return std::span(list.decoders).first(list.count);
}

std::string_view base64_decoder_name(Base64Decoder decoder) noexcept {
  switch (decoder) {
    case Base64Decoder::Scalar: return "scalar";
    case Base64Decoder::Ssse3: return "ssse3";
    case Base64Decoder::Avx2: return "avx2";
    case Base64Decoder::Neon: return "neon";
  }
  return "unknown";
}

namespace {

// The digits of the text without its padding, when padding and length are
// well formed.
std::optional<std::string_view> digits_of(std::string_view text) noexcept {
  size_t padding = 0;
  // Stops at two, so a third "=" stays among the digits and is refused later as a character
  // outside the alphabet.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::string_view digits = text.substr(0, text.size() - padding);
  // One leftover digit carries 6 bits, too few for a byte.
  if (digits.size() % 4 == 1) return std::nullopt;
  // "QQ" and "QQ==" pass, but "QQ=" is refused: its length of 3 is not a multiple of four.
  if (padding > 0 && text.size() % 4 != 0) return std::nullopt;
  return digits;
}

size_t decoded_size(std::string_view digits) noexcept {
  const size_t tail = digits.size() % 4;  // 0, 2 or 3 characters: 0, 1 or 2 bytes
  // Seven digits make 7 / 4 * 3 = 3 bytes from the whole group and 3 - 1 = 2 from the tail, 5 in
  // all.
  return digits.size() / 4 * 3 + (tail == 0 ? 0 : tail - 1);
}

Base64Decoder fastest_decoder() noexcept {
  static const Base64Decoder fastest = available_base64_decoders().back();
  return fastest;
}

}  // namespace

std::optional<std::vector<uint8_t>> decode_base64_with(Base64Decoder decoder,
                                                       std::string_view text) {
  const auto digits = digits_of(text);
  if (!digits) return std::nullopt;
  std::vector<uint8_t> out(decoded_size(*digits));
  if (!function_of(decoder)(*digits, out)) return std::nullopt;
  return out;
}

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  return decode_base64_with(fastest_decoder(), text);
}

std::optional<SharedBytes> decode_base64_shared(std::string_view text) {
  const auto digits = digits_of(text);
  if (!digits) return std::nullopt;
  FillableBytes out(decoded_size(*digits));
  if (!function_of(fastest_decoder())(*digits, out.span())) return std::nullopt;
  return std::move(out).share();
}

}  // namespace tagsmith::engine
