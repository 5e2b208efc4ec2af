/*
 * Decodes the fixed part of a COMM payload in stored order, then checks the values together, so a
 * caller gets either a complete description of the sound or nothing.
 */
#include "engine/aiff/aiff_common.h"

#include <algorithm>
#include <array>

#include "engine/aiff/ieee_extended.h"
#include "engine/io/byte_reader.h"

namespace tagsmith::engine {

std::optional<AiffCommon> parse_aiff_common(std::span<const uint8_t> payload,
                                            AiffVariant variant) noexcept {
  const uint32_t needed =
      variant == AiffVariant::AiffC ? AiffCommon::kAiffCSize : AiffCommon::kAiffSize;
  // The reads below take 2 + 4 + 2 + 10 = 18 bytes, plus 4 for AIFF-C, so this one check covers
  // them all.
  if (payload.size() < needed) return std::nullopt;
  ByteReader reader(payload);
  AiffCommon common;
  common.channels = reader.u16be();
  common.sample_frames = reader.u32be();
  common.sample_size = reader.u16be();
  std::array<uint8_t, 10> rate_bytes{};
  const auto stored_rate = reader.bytes(rate_bytes.size());
  std::copy(stored_rate.begin(), stored_rate.end(), rate_bytes.begin());
  const auto rate = parse_ieee_extended(rate_bytes);
  if (variant == AiffVariant::AiffC) {
    ChunkId type{};
    const auto chars = reader.chars(4);
    std::copy(chars.begin(), chars.end(), type.begin());
    common.compression = type;
  }
  // The rate is tested for presence before it is dereferenced; zero and negative rates fail the
  // comparison.
  if (common.channels == 0 || common.sample_size == 0 || !rate || !(*rate > 0)) {
    return std::nullopt;
  }
  common.sample_rate = *rate;
  return common;
}

}  // namespace tagsmith::engine
