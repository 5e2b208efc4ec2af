// The header of an ADTS frame (AAC in an MPEG-2/MPEG-4 audio transport
// stream): 7 bytes, or 9 with a CRC.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tagsmith::engine {

struct AdtsHeader {
  static constexpr size_t kSize = 7;  // without the CRC
  static constexpr size_t kSizeWithCrc = 9;

  bool mpeg2 = false;  // the ID bit: MPEG-2 rather than MPEG-4
  bool crc_protected = false;
  uint8_t profile = 0;                   // audio object type minus 1
  uint8_t sampling_frequency_index = 0;  // 0 to 12
  uint8_t channel_configuration = 0;     // 0: given in the stream
  uint16_t frame_length = 0;             // header included

  size_t header_length() const noexcept { return crc_protected ? kSizeWithCrc : kSize; }
};

// Parses the 12-bit sync with layer 00 and the fields; nullopt for fewer than
// 7 bytes, no sync, a sampling-frequency index of 13 or more (reserved or
// escape), or a frame length shorter than the header.
std::optional<AdtsHeader> parse_adts_header(std::span<const uint8_t> bytes) noexcept;

// Whether `next` can follow `first` in one stream: the same profile,
// sampling frequency and channel configuration.
bool adts_frames_continue(const AdtsHeader& first, const AdtsHeader& next) noexcept;

// ADTS frames for the frame-sync rule (engine/mpeg/frame_sync.h). Every
// ADTS frame states its length.
struct AdtsFrameKind {
  using Header = AdtsHeader;
  static constexpr size_t kHeaderSize = AdtsHeader::kSize;
  static std::optional<Header> parse(std::span<const uint8_t> bytes) noexcept {
    return parse_adts_header(bytes);
  }
  static uint32_t frame_length(const Header& header) noexcept { return header.frame_length; }
  static bool continues(const Header& first, const Header& next) noexcept {
    return adts_frames_continue(first, next);
  }
};

}  // namespace tagsmith::engine
