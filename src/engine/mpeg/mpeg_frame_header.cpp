/*
 * Decodes the four header bytes of an MPEG audio frame and works out how many bytes the frame
 * takes, which tells the frame-sync search where the next header should lie. Parsing refuses
 * reserved field values, so the table lookups behind the length see only indexes that have an
 * entry. A free-format header has no length of its own and gets a range instead.
 */
#include "engine/mpeg/mpeg_frame_header.h"

#include <array>

namespace tagsmith::engine {
namespace {

// kbit/s by bitrate index 1 to 14 (index 0 is the free format).
using BitrateRow = std::array<uint16_t, 15>;
constexpr BitrateRow kV1Layer1{0,   32,  64,  96,  128, 160, 192, 224,
                               256, 288, 320, 352, 384, 416, 448};
constexpr BitrateRow kV1Layer2{0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr BitrateRow kV1Layer3{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr BitrateRow kV2Layer1{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr BitrateRow kV2Layer23{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

const BitrateRow& bitrates(const MpegFrameHeader& h) noexcept {
  if (h.version == MpegVersion::V1) {
    return h.layer == 1 ? kV1Layer1 : h.layer == 2 ? kV1Layer2 : kV1Layer3;
  }
  // MPEG-2.5 uses the MPEG-2 rows, and layers II and III share one.
  return h.layer == 1 ? kV2Layer1 : kV2Layer23;
}

// Bytes per (bit/s / Hz): 12 slots of 4 bytes in layer I, 144 bytes in
// layers II and III, 72 in layer III of MPEG-2 and 2.5 (half the samples).
uint32_t length_factor(const MpegFrameHeader& h) noexcept {
  if (h.layer == 1) return 12;
  if (h.layer == 3 && h.version != MpegVersion::V1) return 72;
  return 144;
}

}  // namespace

std::optional<MpegFrameHeader> parse_mpeg_frame_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < MpegFrameHeader::kSize) return std::nullopt;
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
  const unsigned version_bits = (b[1] >> 3) & 0x3;
  const unsigned layer_bits = (b[1] >> 1) & 0x3;
  const unsigned bitrate_index = b[2] >> 4;
  const unsigned sample_rate_index = (b[2] >> 2) & 0x3;
  // Layer bits 00 are also what an ADTS header carries, so AAC frames with the same sync are
  // turned away here.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0xF || sample_rate_index == 3) {
    return std::nullopt;
  }
  MpegFrameHeader header;
  header.version = version_bits == 3   ? MpegVersion::V1
                   : version_bits == 2 ? MpegVersion::V2
                                       : MpegVersion::V2_5;
  // The layer is coded in reverse: bits 3 give layer 1, bits 1 give layer 3.
  header.layer = static_cast<uint8_t>(4 - layer_bits);
  header.crc_protected = (b[1] & 0x1) == 0;
  header.bitrate_index = static_cast<uint8_t>(bitrate_index);
  header.sample_rate_index = static_cast<uint8_t>(sample_rate_index);
  header.padded = (b[2] >> 1) & 0x1;
  header.channel_mode = static_cast<uint8_t>(b[3] >> 6);
  return header;
}

uint32_t mpeg_sample_rate(const MpegFrameHeader& h) noexcept {
  constexpr std::array<uint32_t, 3> kV1{44100, 48000, 32000};
  // Lower versions divide the MPEG-1 rate: index 0 gives 44100, 22050 or 11025 Hz.
  const uint32_t rate = kV1[h.sample_rate_index % 3];
  if (h.version == MpegVersion::V1) return rate;
  return h.version == MpegVersion::V2 ? rate / 2 : rate / 4;
}

uint32_t mpeg_slot_size(const MpegFrameHeader& h) noexcept {
  return h.layer == 1 ? 4 : 1;
}

uint32_t mpeg_frame_length_at(const MpegFrameHeader& h, uint32_t bitrate) noexcept {
  const uint64_t slots = uint64_t{length_factor(h)} * bitrate / mpeg_sample_rate(h);
  return static_cast<uint32_t>(h.layer == 1 ? slots * 4 : slots);
}

uint32_t mpeg_frame_length(const MpegFrameHeader& h) noexcept {
  if (h.free_format()) return 0;
  const uint32_t bitrate = uint32_t{bitrates(h)[h.bitrate_index % 15]} * 1000;
  // MPEG-1 layer III at index 9 (128 kbit/s) and 44100 Hz gives 417 bytes, 418 when padded.
  return mpeg_frame_length_at(h, bitrate) + (h.padded ? mpeg_slot_size(h) : 0);
}

FreeFormatLengths mpeg_free_format_lengths(const MpegFrameHeader& h) noexcept {
  constexpr uint32_t kSlowest = 8000;
  constexpr uint32_t kFastest = 640000;
  // Both bounds leave padding out, as the search adds it itself; MPEG-1 layer III at 44100 Hz
  // gives 26 to 2089 bytes.
  return {mpeg_frame_length_at(h, kSlowest), mpeg_frame_length_at(h, kFastest),
          h.padded ? mpeg_slot_size(h) : 0};
}

bool mpeg_frames_continue(const MpegFrameHeader& first, const MpegFrameHeader& next) noexcept {
  return first.version == next.version && first.layer == next.layer &&
         first.sample_rate_index == next.sample_rate_index &&
         first.free_format() == next.free_format();
}

}  // namespace tagsmith::engine
