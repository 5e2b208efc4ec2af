// Base64 decoding with Advanced SIMD (NEON), after Muła and Lemire: 64
// characters a step, loaded apart into the first, second, third and fourth
// characters of 16 groups, so that packing is plain shifts and the three
// output bytes of each group are stored back interleaved, exactly 48.
#if defined(__aarch64__)

#include <arm_neon.h>

#include "engine/vorbis/base64_decoders.h"
#include "engine/vorbis/base64_simd_tables.h"

namespace tagsmith::engine {
namespace {

using base64_simd::kNibbleTables;

struct Tables {
  uint8x16_t by_low, by_high, offsets;
};

Tables load_tables() {
  return {vld1q_u8(kNibbleTables.by_low.data()), vld1q_u8(kNibbleTables.by_high.data()),
          vld1q_u8(kNibbleTables.offsets.data())};
}

// The 6-bit values of 16 characters; bits of `errors` turn on for
// characters outside the alphabet (see base64_simd_tables.h).
uint8x16_t values_of(uint8x16_t chars, const Tables& tables, uint8x16_t& errors) {
  const uint8x16_t high = vshrq_n_u8(chars, 4);
  const uint8x16_t low = vandq_u8(chars, vdupq_n_u8(0x0F));
  const uint8x16_t refused =
      vandq_u8(vqtbl1q_u8(tables.by_low, low), vqtbl1q_u8(tables.by_high, high));
  errors = vorrq_u8(errors, refused);
  const uint8x16_t slash = vceqq_u8(chars, vdupq_n_u8('/'));  // all ones: minus one
  const uint8x16_t offsets = vqtbl1q_u8(tables.offsets, vaddq_u8(high, slash));
  return vaddq_u8(chars, offsets);
}

}  // namespace

bool decode_base64_digits_neon(std::string_view digits, std::span<uint8_t> out) noexcept {
  const Tables tables = load_tables();
  uint8x16_t errors = vdupq_n_u8(0);
  while (digits.size() >= 64) {
    const uint8x16x4_t chars = vld4q_u8(reinterpret_cast<const uint8_t*>(digits.data()));
    const uint8x16_t a = values_of(chars.val[0], tables, errors);
    const uint8x16_t b = values_of(chars.val[1], tables, errors);
    const uint8x16_t c = values_of(chars.val[2], tables, errors);
    const uint8x16_t d = values_of(chars.val[3], tables, errors);
    uint8x16x3_t bytes;
    bytes.val[0] = vorrq_u8(vshlq_n_u8(a, 2), vshrq_n_u8(b, 4));
    bytes.val[1] = vorrq_u8(vshlq_n_u8(b, 4), vshrq_n_u8(c, 2));
    bytes.val[2] = vorrq_u8(vshlq_n_u8(c, 6), d);
    vst3q_u8(out.data(), bytes);
    digits.remove_prefix(64);
    out = out.subspan(48);
  }
  return vmaxvq_u8(errors) == 0 && decode_base64_digits_scalar(digits, out);
}

}  // namespace tagsmith::engine

#endif
