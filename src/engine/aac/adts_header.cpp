/*
 * Unpacks the bit fields of an ADTS header from its first 7 bytes and compares two headers for
 * continuity; AdtsFrameKind hands both functions to the frame scan.
 */
#include "engine/aac/adts_header.h"

namespace tagsmith::engine {

std::optional<AdtsHeader> parse_adts_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < AdtsHeader::kSize) return std::nullopt;
  // Sync 0xFFF, then the ID bit, layer 00 and the protection-absent bit.
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return std::nullopt;
  AdtsHeader header;
  header.mpeg2 = (b[1] >> 3) & 0x1;
  header.crc_protected = (b[1] & 0x1) == 0;
  header.profile = static_cast<uint8_t>(b[2] >> 6);
  header.sampling_frequency_index = static_cast<uint8_t>((b[2] >> 2) & 0xF);
  header.channel_configuration = static_cast<uint8_t>(((b[2] & 0x1) << 2) | (b[3] >> 6));
  // The 13 bits span three bytes: 0x80, 0x2E, 0x7F give 0 + 368 + 3 = 371.
  header.frame_length = static_cast<uint16_t>(((b[3] & 0x3) << 11) | (b[4] << 3) | (b[5] >> 5));
  if (header.sampling_frequency_index >= 13) return std::nullopt;
  // The minimum depends on crc_protected, set above: a length of 8 passes without a CRC and fails
  // with one.
  if (header.frame_length < header.header_length()) return std::nullopt;
  return header;
}

bool adts_frames_continue(const AdtsHeader& first, const AdtsHeader& next) noexcept {
  return first.profile == next.profile &&
         first.sampling_frequency_index == next.sampling_frequency_index &&
         first.channel_configuration == next.channel_configuration;
}

}  // namespace tagsmith::engine
