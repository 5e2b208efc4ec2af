// The 4-byte header of an MPEG audio frame (MPEG-1, MPEG-2, MPEG-2.5; layers I-III).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/mpeg/frame_sync.h"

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

  bool free_format() const noexcept { return bitrate_index == 0; }
};

// Parses the 11-bit sync and the fields; nullopt for fewer than 4 bytes, no
// sync, or a reserved value (version 01, layer 00, bitrate index 15, sample
// rate index 3).
std::optional<MpegFrameHeader> parse_mpeg_frame_header(std::span<const uint8_t> bytes) noexcept;

// The sample rate in Hz.
uint32_t mpeg_sample_rate(const MpegFrameHeader& header) noexcept;

// The bytes a frame takes, header and padding included, from its bitrate,
// sample rate and padding bit; 0 for a free-format frame, whose length only
// the position of the next header shows.
uint32_t mpeg_frame_length(const MpegFrameHeader& header) noexcept;

// The length of a frame of this version, layer and sample rate at `bitrate`
// bit/s, without padding (the bounds a free-format frame is looked for in).
uint32_t mpeg_frame_length_at(const MpegFrameHeader& header, uint32_t bitrate) noexcept;

// The size of the padding slot: 4 bytes in layer I, 1 in layers II and III.
uint32_t mpeg_slot_size(const MpegFrameHeader& header) noexcept;

// Whether `next` can follow `first` in one stream: the same version, layer
// and sample rate (the bitrate may change from frame to frame, the free
// format excepted, which keeps it).
bool mpeg_frames_continue(const MpegFrameHeader& first, const MpegFrameHeader& next) noexcept;

// Free-format frames run from 8 to 640 kbit/s (the most any encoder writes).
FreeFormatLengths mpeg_free_format_lengths(const MpegFrameHeader& header) noexcept;

// MPEG audio frames for the frame-sync rule (frame_sync.h).
struct MpegFrameKind {
  using Header = MpegFrameHeader;
  static constexpr size_t kHeaderSize = MpegFrameHeader::kSize;
  static std::optional<Header> parse(std::span<const uint8_t> bytes) noexcept {
    return parse_mpeg_frame_header(bytes);
  }
  static uint32_t frame_length(const Header& header) noexcept { return mpeg_frame_length(header); }
  static bool continues(const Header& first, const Header& next) noexcept {
    return mpeg_frames_continue(first, next);
  }
  static FreeFormatLengths free_format_lengths(const Header& header) noexcept {
    return mpeg_free_format_lengths(header);
  }
};

}  // namespace tagsmith::engine
