// The implementations of base64 decoding that decode_base64 chooses from at
// run time, for the tests and fuzzers that hold them against each other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tagsmith::engine {

enum class Base64Decoder {
  Scalar,  // portable
  Ssse3,   // x86-64, 16 characters a step
  Avx2,    // x86-64, 32 characters a step
  Neon,    // AArch64, 64 characters a step
};

// The decoders this processor can run, the scalar one first and the fastest
// last.
std::span<const Base64Decoder> available_base64_decoders() noexcept;

std::string_view base64_decoder_name(Base64Decoder decoder) noexcept;

// decode_base64 through the given decoder, which must be available.
std::optional<std::vector<uint8_t>> decode_base64_with(Base64Decoder decoder,
                                                       std::string_view text);

// The character work once padding and length are settled: `digits` holds no
// padding and no dangling single character, and `out` has room for exactly
// the bytes they make. False when a character is outside the alphabet (what
// `out` then holds is of no use).
bool decode_base64_digits_scalar(std::string_view digits, std::span<uint8_t> out) noexcept;

#if defined(__x86_64__)
bool base64_ssse3_supported() noexcept;
bool base64_avx2_supported() noexcept;
bool decode_base64_digits_ssse3(std::string_view digits, std::span<uint8_t> out) noexcept;
bool decode_base64_digits_avx2(std::string_view digits, std::span<uint8_t> out) noexcept;
#endif

#if defined(__aarch64__)
bool decode_base64_digits_neon(std::string_view digits, std::span<uint8_t> out) noexcept;
#endif

}  // namespace tagsmith::engine
