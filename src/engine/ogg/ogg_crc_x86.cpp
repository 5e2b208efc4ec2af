// The Ogg page checksum by carry-less multiplication on x86-64 (PCLMULQDQ),
// after Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction": four 128-bit remainders are folded forward over 64 bytes at
// a time, then into one; see ogg_crc_fold.h for the arithmetic.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "engine/ogg/ogg_crc_fold.h"
#include "engine/ogg/ogg_crc_kernels.h"
#include "engine/ogg/ogg_crc_table.h"

namespace tagsmith::engine {
namespace {

using namespace ogg_crc_fold;

// Turns 16 bytes as loaded (first byte lowest) into a polynomial whose first
// bit is the coefficient of x^127, and back.
[[gnu::target("pclmul,ssse3")]] __m128i reverse_bytes(__m128i block) {
  const __m128i order = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm_shuffle_epi8(block, order);
}

[[gnu::target("pclmul,ssse3")]] __m128i load_block(const uint8_t* p) {
  return reverse_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

[[gnu::target("pclmul,ssse3")]] __m128i constants(const FoldConstants& fold) {
  return _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

// `remainder` moved forward over one fold distance, plus the block found there.
[[gnu::target("pclmul,ssse3")]] __m128i fold(__m128i remainder, __m128i by, __m128i next) {
  const __m128i high = _mm_clmulepi64_si128(remainder, by, 0x11);
  const __m128i low = _mm_clmulepi64_si128(remainder, by, 0x00);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

}  // namespace

bool ogg_crc_pclmul_supported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

[[gnu::target("pclmul,ssse3")]] uint32_t ogg_crc_update_pclmul(
    uint32_t crc, std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() < kMinimumSize) return ogg_crc_update_table(crc, bytes);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();

  // A running checksum weighs like the first 32 bits of the message.
  __m128i lanes[kLanes];
  for (size_t i = 0; i < kLanes; ++i) lanes[i] = load_block(p + i * kBlock);
  lanes[0] = _mm_xor_si128(lanes[0], _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  p += kStride;
  left -= kStride;

  const __m128i by_stride = constants(kFoldOneStride);
  for (; left >= kStride; left -= kStride, p += kStride) {
    for (size_t i = 0; i < kLanes; ++i) {
      lanes[i] = fold(lanes[i], by_stride, load_block(p + i * kBlock));
    }
  }

  const __m128i by_block = constants(kFoldOneBlock);
  __m128i remainder = lanes[0];
  for (size_t i = 1; i < kLanes; ++i) remainder = fold(remainder, by_block, lanes[i]);
  for (; left >= kBlock; left -= kBlock, p += kBlock) {
    remainder = fold(remainder, by_block, load_block(p));
  }

  std::array<uint8_t, kBlock> last;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last.data()), reverse_bytes(remainder));
  return ogg_crc_update_table(ogg_crc_update_table(0, last), {p, left});
}

}  // namespace tagsmith::engine

#endif
