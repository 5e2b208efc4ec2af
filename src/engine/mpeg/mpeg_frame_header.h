// The 4-byte header of an MPEG audio frame (MPEG-1, MPEG-2, MPEG-2.5; layers I-III).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tagsmith::engine {

enum class MpegVersion { V1, V2, V2_5 };

struct MpegFrameHeader {
  static constexpr size_t kSize = 4;

  MpegVersion version = MpegVersion::V1;
  uint8_t layer = 3;  // 1, 2 or 3
  bool crc_protected = false;
  uint8_t bitrate_index = 0;      // 0 is the free format
  uint8_t sample_rate_index = 0;  // 0 to 2
  bool padded = false;
  uint8_t channel_mode = 0;  // 3 is mono
};

// Parses the 11-bit sync and the fields; nullopt for fewer than 4 bytes, no
// sync, or a reserved value (version 01, layer 00, bitrate index 15, sample
// rate index 3).
std::optional<MpegFrameHeader> parse_mpeg_frame_header(std::span<const uint8_t> bytes) noexcept;

}  // namespace tagsmith::engine
