// The 80-bit IEEE 754 extended-precision number that AIFF uses for sample rates.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tagsmith::engine {

// Big-endian: a sign bit, a 15-bit exponent biased by 16383, and a 64-bit
// mantissa with an explicit integer bit. nullopt for infinities and NaNs;
// values beyond a double's range become infinite and are refused the same way.
std::optional<double> parse_ieee_extended(std::span<const uint8_t, 10> bytes) noexcept;

}  // namespace tagsmith::engine
