// Polynomial arithmetic behind the carry-less multiplication versions of the
// Ogg page checksum.
//
// The checksum of a message M (bits as polynomial coefficients over GF(2),
// the first bit the highest power) is M·x^32 mod P. Those versions keep a
// 128-bit remainder A ≡ (bytes so far) mod P and move it forward over d more
// bits of message by splitting it into 64-bit halves, A = H·x^64 + L:
//
//   A·x^d ≡ H·(x^(d+64) mod P) + L·(x^d mod P)          (mod P)
//
// Each product is a 64-bit by 32-bit carry-less multiplication, below 96
// bits, which is added (xor) to the 128 bits of message d bits further on.
// The last remainder then goes through the table version as 16 plain bytes,
// followed by the bytes that do not fill a block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tagsmith::engine::ogg_crc_fold {

// P without its x^32 term: x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 +
// x^8 + x^7 + x^5 + x^4 + x^2 + x + 1.
constexpr uint32_t kPolynomial = 0x04C11DB7;

// x^k mod P, by k steps of multiplying by x.
constexpr uint32_t x_power_mod(unsigned k) {
  uint32_t remainder = 1;
  for (unsigned i = 0; i < k; ++i) {
    const bool carry = remainder & 0x80000000u;
    remainder <<= 1;
    if (carry) remainder ^= kPolynomial;
  }
  return remainder;
}

static_assert(x_power_mod(31) == 0x80000000u);
static_assert(x_power_mod(32) == kPolynomial);

// The two multipliers that move a 128-bit remainder forward by `bits`.
struct FoldConstants {
  uint64_t high;  // for the high half: x^(bits+64) mod P
  uint64_t low;   // for the low half: x^bits mod P
};

constexpr FoldConstants fold_by(unsigned bits) {
  return {x_power_mod(bits + 64), x_power_mod(bits)};
}

constexpr size_t kBlock = 16;                // bytes per 128-bit remainder
constexpr size_t kLanes = 4;                 // independent remainders in the main loop
constexpr size_t kStride = kBlock * kLanes;  // bytes per main-loop step

// Over one block: x^192 mod P and x^128 mod P.
constexpr FoldConstants kFoldOneBlock = fold_by(8 * kBlock);
// Over the four blocks of one main-loop step: x^576 mod P and x^512 mod P.
constexpr FoldConstants kFoldOneStride = fold_by(8 * kStride);

// Shorter inputs go to the table version: the setup would not pay off.
constexpr size_t kMinimumSize = kStride;

}  // namespace tagsmith::engine::ogg_crc_fold
