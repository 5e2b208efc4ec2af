// Minimal Monkey's Audio streams built from the published layouts: the
// descriptor and header of version 3980 and later, and the old header.
#pragma once

#include <cstdint>

#include "ape/ape_bytes.h"

namespace tagsmith::engine::testing {

struct MacSpec {
  uint16_t version = 3990;
  uint32_t descriptor_size = 52;
  uint32_t header_size = 24;
  uint32_t seek_table_size = 4;
  uint32_t wav_header_size = 44;
  uint16_t compression_level = 2000;
  uint16_t format_flags = 0;
  uint32_t blocks_per_frame = 73728 * 4;
  uint32_t final_frame_blocks = 1000;
  uint32_t total_frames = 1;
  uint16_t bits_per_sample = 16;
  uint16_t channels = 2;
  uint32_t sample_rate = 44100;
  uint32_t frame_bytes = 64;
};

inline Bytes mac_stream(const MacSpec& spec) {
  Bytes out = bytes_of("MAC ");
  append_le16(out, spec.version);
  append_le16(out, 0);
  append_le32(out, spec.descriptor_size);
  append_le32(out, spec.header_size);
  append_le32(out, spec.seek_table_size);
  append_le32(out, spec.wav_header_size);
  append_le32(out, spec.frame_bytes);
  append_le32(out, 0);              // frame data bytes, high half
  append_le32(out, 0);              // terminating data bytes
  out.insert(out.end(), 16, 0xAB);  // MD5
  if (spec.descriptor_size > 52) out.insert(out.end(), spec.descriptor_size - 52, 0);
  append_le16(out, spec.compression_level);
  append_le16(out, spec.format_flags);
  append_le32(out, spec.blocks_per_frame);
  append_le32(out, spec.final_frame_blocks);
  append_le32(out, spec.total_frames);
  append_le16(out, spec.bits_per_sample);
  append_le16(out, spec.channels);
  append_le32(out, spec.sample_rate);
  if (spec.header_size > 24) out.insert(out.end(), spec.header_size - 24, 0);
  out.insert(out.end(), spec.seek_table_size + spec.wav_header_size + spec.frame_bytes, 0x11);
  return out;
}

inline constexpr uint16_t kOldPeakLevel = 1u << 2;
inline constexpr uint16_t kOldSeekElements = 1u << 4;
inline constexpr uint16_t kOldCreateWavHeader = 1u << 5;

struct OldMacSpec {
  uint16_t version = 3970;
  uint16_t compression_level = 2000;
  uint16_t format_flags = 0;
  uint16_t channels = 2;
  uint32_t sample_rate = 44100;
  uint32_t wav_header_size = 44;
  uint32_t total_frames = 2;
  uint32_t final_frame_blocks = 1000;
  uint32_t seek_elements = 2;  // stored only with kOldSeekElements
  uint32_t frame_bytes = 64;
};

inline Bytes old_mac_stream(const OldMacSpec& spec) {
  Bytes out = bytes_of("MAC ");
  append_le16(out, spec.version);
  append_le16(out, spec.compression_level);
  append_le16(out, spec.format_flags);
  append_le16(out, spec.channels);
  append_le32(out, spec.sample_rate);
  append_le32(out, spec.wav_header_size);
  append_le32(out, 0);  // terminating bytes
  append_le32(out, spec.total_frames);
  append_le32(out, spec.final_frame_blocks);
  if (spec.format_flags & kOldPeakLevel) append_le32(out, 0x7FFF);
  uint32_t seek_elements = spec.total_frames;
  if (spec.format_flags & kOldSeekElements) {
    seek_elements = spec.seek_elements;
    append_le32(out, seek_elements);
  }
  if (!(spec.format_flags & kOldCreateWavHeader)) out.insert(out.end(), spec.wav_header_size, 0x22);
  out.insert(out.end(), size_t{seek_elements} * 4 + spec.frame_bytes, 0x11);
  return out;
}

}  // namespace tagsmith::engine::testing
