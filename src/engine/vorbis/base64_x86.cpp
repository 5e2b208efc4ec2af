// Base64 decoding with SSSE3 (16 characters a step) and AVX2 (32), after
// Muła and Lemire: classify and translate the characters with nibble tables
// (base64_simd_tables.h), then pack each group's four 6-bit values into three
// bytes with two multiply-adds and a byte shuffle. A step stores a whole
// register, more than the bytes it makes, so the vector loops stop while the
// output still has room for that, and the scalar decoder ends the text.
#if defined(__x86_64__)

#include <immintrin.h>

#include "engine/vorbis/base64_decoders.h"
#include "engine/vorbis/base64_simd_tables.h"

namespace tagsmith::engine {
namespace {

using base64_simd::kNibbleTables;
using base64_simd::NibbleTable;

// The multipliers that merge values: within 16 bits, a·64 + b (bytes 0x40,
// 0x01); within 32 bits, ab·4096 + cd (words 0x1000, 0x0001).
constexpr int kMergePairs = 0x01400140;
constexpr int kMergeGroups = 0x00011000;

[[gnu::target("ssse3")]] __m128i load_table(const NibbleTable& table) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

struct Tables128 {
  __m128i by_low, by_high, offsets;
};

[[gnu::target("ssse3")]] Tables128 tables128() {
  return {load_table(kNibbleTables.by_low), load_table(kNibbleTables.by_high),
          load_table(kNibbleTables.offsets)};
}

// The 6-bit values of 16 characters; bits of `errors` turn on for
// characters outside the alphabet.
[[gnu::target("ssse3")]] __m128i values_of(__m128i chars, const Tables128& tables,
                                           __m128i& errors) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(chars, nibble);
  const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
  const __m128i refused =
      _mm_and_si128(_mm_shuffle_epi8(tables.by_low, low), _mm_shuffle_epi8(tables.by_high, high));
  errors = _mm_or_si128(errors, refused);
  const __m128i slash = _mm_cmpeq_epi8(chars, _mm_set1_epi8('/'));  // all ones: minus one
  const __m128i offsets = _mm_shuffle_epi8(tables.offsets, _mm_add_epi8(high, slash));
  return _mm_add_epi8(chars, offsets);
}

// Four values a, b, c, d per 32 bits into the 24 bits a·2^18 + b·2^12 + c·2^6 + d,
// then their bytes in order: the first 12 bytes of the result.
[[gnu::target("ssse3")]] __m128i pack(__m128i values) {
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(kMergePairs));
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(kMergeGroups));
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  return _mm_shuffle_epi8(groups, order);
}

[[gnu::target("ssse3")]] void decode_steps_of_16(std::string_view& digits, std::span<uint8_t>& out,
                                                 __m128i& errors) {
  const Tables128 tables = tables128();
  while (digits.size() >= 16 && out.size() >= 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()),
                     pack(values_of(chars, tables, errors)));
    digits.remove_prefix(16);
    out = out.subspan(12);
  }
}

[[gnu::target("ssse3")]] bool no_errors(__m128i errors) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}

struct Tables256 {
  __m256i by_low, by_high, offsets;
};

[[gnu::target("avx2")]] Tables256 tables256() {
  const Tables128 tables = tables128();
  return {_mm256_broadcastsi128_si256(tables.by_low), _mm256_broadcastsi128_si256(tables.by_high),
          _mm256_broadcastsi128_si256(tables.offsets)};
}

// As values_of, over 32 characters (the byte shuffles work per 16).
[[gnu::target("avx2")]] __m256i values_of(__m256i chars, const Tables256& tables, __m256i& errors) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(chars, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
  const __m256i refused = _mm256_and_si256(_mm256_shuffle_epi8(tables.by_low, low),
                                           _mm256_shuffle_epi8(tables.by_high, high));
  errors = _mm256_or_si256(errors, refused);
  const __m256i slash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/'));
  const __m256i offsets = _mm256_shuffle_epi8(tables.offsets, _mm256_add_epi8(high, slash));
  return _mm256_add_epi8(chars, offsets);
}

// As pack, over 32 characters: 12 bytes at the start of each half, which the
// last step moves together into the first 24 bytes.
[[gnu::target("avx2")]] __m256i pack(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(kMergePairs));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(kMergeGroups));
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                         1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i halves = _mm256_shuffle_epi8(groups, order);
  return _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

}  // namespace

bool base64_ssse3_supported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

bool base64_avx2_supported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

[[gnu::target("ssse3")]] bool decode_base64_digits_ssse3(std::string_view digits,
                                                         std::span<uint8_t> out) noexcept {
  __m128i errors = _mm_setzero_si128();
  decode_steps_of_16(digits, out, errors);
  return no_errors(errors) && decode_base64_digits_scalar(digits, out);
}

[[gnu::target("avx2")]] bool decode_base64_digits_avx2(std::string_view digits,
                                                       std::span<uint8_t> out) noexcept {
  const Tables256 tables = tables256();
  __m256i errors = _mm256_setzero_si256();
  while (digits.size() >= 32 && out.size() >= 32) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits.data()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data()),
                        pack(values_of(chars, tables, errors)));
    digits.remove_prefix(32);
    out = out.subspan(24);
  }
  __m128i errors128 =
      _mm_or_si128(_mm256_castsi256_si128(errors), _mm256_extracti128_si256(errors, 1));
  decode_steps_of_16(digits, out, errors128);
  return no_errors(errors128) && decode_base64_digits_scalar(digits, out);
}

}  // namespace tagsmith::engine

#endif
