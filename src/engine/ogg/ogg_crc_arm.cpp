// The Ogg page checksum by carry-less multiplication on AArch64 (PMULL), the
// same folding as the x86-64 version: four 128-bit remainders over 64 bytes
// at a time, then one; see ogg_crc_fold.h for the arithmetic.
#if defined(__aarch64__)

#include <arm_neon.h>

#include <array>

#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include "engine/ogg/ogg_crc_fold.h"
#include "engine/ogg/ogg_crc_kernels.h"
#include "engine/ogg/ogg_crc_table.h"

// The 64-bit polynomial multiply belongs to the cryptographic extension,
// which the base architecture does not promise: the functions below are
// compiled for it and run only when the processor reports it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("+crypto")
#endif

namespace tagsmith::engine {
namespace {

using namespace ogg_crc_fold;

// Turns 16 bytes as loaded (first byte lowest) into a polynomial whose first
// bit is the coefficient of x^127, and back.
uint8x16_t reverse_bytes(uint8x16_t block) {
  const uint8x16_t reversed_halves = vrev64q_u8(block);
  return vextq_u8(reversed_halves, reversed_halves, 8);
}

uint8x16_t load_block(const uint8_t* p) {
  return reverse_bytes(vld1q_u8(p));
}

poly64x2_t constants(const FoldConstants& fold) {
  return vcombine_p64(vcreate_p64(fold.low), vcreate_p64(fold.high));
}

// `remainder` moved forward over one fold distance, plus the block found there.
uint8x16_t fold(uint8x16_t remainder, poly64x2_t by, uint8x16_t next) {
  const poly64x2_t halves = vreinterpretq_p64_u8(remainder);
  const uint8x16_t high = vreinterpretq_u8_p128(vmull_high_p64(halves, by));
  const uint8x16_t low =
      vreinterpretq_u8_p128(vmull_p64(vgetq_lane_p64(halves, 0), vgetq_lane_p64(by, 0)));
  return veorq_u8(veorq_u8(high, low), next);
}

}  // namespace

bool ogg_crc_pmull_supported() noexcept {
#if defined(__linux__) && defined(HWCAP_PMULL)
  return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0;
#elif defined(__ARM_FEATURE_AES) || defined(__ARM_FEATURE_CRYPTO)
  return true;
#else
  return false;
#endif
}

uint32_t ogg_crc_update_pmull(uint32_t crc, std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() < kMinimumSize) return ogg_crc_update_table(crc, bytes);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();

  // A running checksum weighs like the first 32 bits of the message.
  uint8x16_t lanes[kLanes];
  for (size_t i = 0; i < kLanes; ++i) lanes[i] = load_block(p + i * kBlock);
  const uint32x4_t weighted_crc = vsetq_lane_u32(crc, vdupq_n_u32(0), 3);
  lanes[0] = veorq_u8(lanes[0], vreinterpretq_u8_u32(weighted_crc));
  p += kStride;
  left -= kStride;

  const poly64x2_t by_stride = constants(kFoldOneStride);
  for (; left >= kStride; left -= kStride, p += kStride) {
    for (size_t i = 0; i < kLanes; ++i) {
      lanes[i] = fold(lanes[i], by_stride, load_block(p + i * kBlock));
    }
  }

  const poly64x2_t by_block = constants(kFoldOneBlock);
  uint8x16_t remainder = lanes[0];
  for (size_t i = 1; i < kLanes; ++i) remainder = fold(remainder, by_block, lanes[i]);
  for (; left >= kBlock; left -= kBlock, p += kBlock) {
    remainder = fold(remainder, by_block, load_block(p));
  }

  std::array<uint8_t, kBlock> last;
  vst1q_u8(last.data(), reverse_bytes(remainder));
  return ogg_crc_update_table(ogg_crc_update_table(0, last), {p, left});
}

}  // namespace tagsmith::engine

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
