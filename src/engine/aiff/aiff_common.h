// The COMM chunk of an AIFF or AIFF-C file: the sound's basic parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

enum class AiffVariant { Aiff, AiffC };

struct AiffCommon {
  // AIFF's COMM holds 18 bytes; AIFF-C adds the compression type (and a name).
  static constexpr uint32_t kAiffSize = 18;
  static constexpr uint32_t kAiffCSize = 22;

  uint16_t channels = 0;
  uint32_t sample_frames = 0;
  uint16_t sample_size = 0;  // bits per sample
  double sample_rate = 0;
  std::optional<ChunkId> compression;  // AIFF-C only
};

// Parses the first bytes of a COMM payload; nullopt if it is too short for the
// variant or names no channel, no sample size or a sample rate that is not a
// positive finite number.
std::optional<AiffCommon> parse_aiff_common(std::span<const uint8_t> payload,
                                            AiffVariant variant) noexcept;

}  // namespace tagsmith::engine
