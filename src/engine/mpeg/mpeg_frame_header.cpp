/*
 * Turns four bytes into header fields or refuses them. The frame search tries it at one offset
 * after another, so each reserved value refused here also keeps junk from passing as a frame.
 */
#include "engine/mpeg/mpeg_frame_header.h"

namespace tagsmith::engine {

std::optional<MpegFrameHeader> parse_mpeg_frame_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < MpegFrameHeader::kSize) return std::nullopt;
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
  const unsigned version_bits = (b[1] >> 3) & 0x3;
  const unsigned layer_bits = (b[1] >> 1) & 0x3;
  const unsigned bitrate_index = b[2] >> 4;
  const unsigned sample_rate_index = (b[2] >> 2) & 0x3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0xF || sample_rate_index == 3) {
    return std::nullopt;
  }
  MpegFrameHeader header;
  header.version = version_bits == 3   ? MpegVersion::V1
                   : version_bits == 2 ? MpegVersion::V2
                                       : MpegVersion::V2_5;
  header.layer = static_cast<uint8_t>(4 - layer_bits);
  // The bit is inverted: 0 means protected.
  header.crc_protected = (b[1] & 0x1) == 0;
  header.bitrate_index = static_cast<uint8_t>(bitrate_index);
  header.sample_rate_index = static_cast<uint8_t>(sample_rate_index);
  header.padded = (b[2] >> 1) & 0x1;
  header.channel_mode = static_cast<uint8_t>(b[3] >> 6);
  return header;
}

}  // namespace tagsmith::engine
