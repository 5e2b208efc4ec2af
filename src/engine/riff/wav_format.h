// The "fmt " chunk of a WAV file: the fields every WAVE format shares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tagsmith::engine {

struct WavFormat {
  // The common fields take this many bytes; extensions follow them.
  static constexpr uint32_t kMinSize = 16;

  uint16_t format_tag = 0;  // 1 PCM, 3 IEEE float, 0xFFFE extensible, ...
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

// Parses the first bytes of a "fmt " payload; nullopt if it is shorter than
// the common fields or names no channel or no sample rate.
std::optional<WavFormat> parse_wav_format(std::span<const uint8_t> payload) noexcept;

}  // namespace tagsmith::engine
