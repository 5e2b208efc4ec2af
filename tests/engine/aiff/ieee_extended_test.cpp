/*
 * Checks the decoding of 10-byte extended floats, with exact results for values a double can hold
 * and no value for infinity, NaN or numbers too large.
 */
#include "engine/aiff/ieee_extended.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace tagsmith::engine {
namespace {

using Extended = std::array<uint8_t, 10>;

TEST(IeeeExtended, DecodesSampleRates) {
  struct Case {
    std::string name;
    Extended bytes;
    std::optional<double> value;
  };
  // For 44100 the exponent 0x400E less the bias 16383 is 15, and 0xAC44 is 44100, read as
  // 44100/2^15, so the product is 44100. Numbers too large for a double give nullopt, but those
  // too small become 0.0 and still count as decoded.
  const std::vector<Case> cases{
      {"44100", {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
      {"48000", {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000.0},
      {"8000", {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 8000.0},
      {"1", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {"0.5", {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.5},
      {"22050.5 (a fraction)", {0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}, 22050.5},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"negative", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100.0},
      {"infinity", {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"NaN", {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}, std::nullopt},
      {"beyond a double", {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"below a double", {0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_ieee_extended(c.bytes), c.value);
  }
}

}  // namespace
}  // namespace tagsmith::engine
