/*
 * Converts a big-endian 80-bit extended number to a double, rounding the mantissa where it has
 * more bits than a double holds.
 */
#include "engine/aiff/ieee_extended.h"

#include <cmath>

namespace tagsmith::engine {

std::optional<double> parse_ieee_extended(std::span<const uint8_t, 10> bytes) noexcept {
  const bool negative = bytes[0] & 0x80;
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  uint64_t mantissa = 0;
  // 44100 is stored as 40 0E AC 44 and six zero bytes: the exponent 16398 scales by 2^-48, which
  // turns 0xAC44 << 48 back into 44100.
  for (size_t i = 2; i < bytes.size(); ++i) mantissa = (mantissa << 8) | bytes[i];
  if (exponent == 0x7FFF) return std::nullopt;

  // The mantissa is a 64-bit integer scaled by 2^-63.
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace tagsmith::engine
