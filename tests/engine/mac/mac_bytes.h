// Minimal Monkey's Audio streams built from the published layouts: the
// descriptor and header of version 3980 and later, and the old header.
#pragma once

#include <cstdint>

#include "ape/ape_bytes.h"

namespace tagsmith::engine::testing {

// Defaults describe a small valid stream of 188 bytes: a 52-byte descriptor, a 24-byte header, 4
// bytes of seek table, 44 of WAV header and 64 of frame data. Tests change one field at a time, so
// a failure points at that field.
struct MacLayout {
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

inline Bytes mac_stream(const MacLayout& layout) {
  Bytes out = bytes_of("MAC ");
  append_le16(out, layout.version);
  append_le16(out, 0);
  append_le32(out, layout.descriptor_size);
  append_le32(out, layout.header_size);
  append_le32(out, layout.seek_table_size);
  append_le32(out, layout.wav_header_size);
  append_le32(out, layout.frame_bytes);
  append_le32(out, 0);              // frame data bytes, high half
  append_le32(out, 0);              // terminating data bytes
  out.insert(out.end(), 16, 0xAB);  // MD5
  // Pads a larger descriptor to its declared size. Without the guard, a declared 51 would make the
  // unsigned subtraction wrap to a huge count; a smaller size changes only the stored field, and
  // the full 52 bytes are still written.
  if (layout.descriptor_size > 52) out.insert(out.end(), layout.descriptor_size - 52, 0);
  append_le16(out, layout.compression_level);
  append_le16(out, layout.format_flags);
  append_le32(out, layout.blocks_per_frame);
  append_le32(out, layout.final_frame_blocks);
  append_le32(out, layout.total_frames);
  append_le16(out, layout.bits_per_sample);
  append_le16(out, layout.channels);
  append_le32(out, layout.sample_rate);
  if (layout.header_size > 24) out.insert(out.end(), layout.header_size - 24, 0);
  // The sum is taken in 32 bits. A WAV header size of 0xFFFFFFFF with the default 4 and 64 wraps
  // to 67 bytes, so the stream stays small while its header declares almost 4 GiB.
  out.insert(out.end(), layout.seek_table_size + layout.wav_header_size + layout.frame_bytes, 0x11);
  return out;
}

inline constexpr uint16_t kOldPeakLevel = 1u << 2;
inline constexpr uint16_t kOldSeekElements = 1u << 4;
inline constexpr uint16_t kOldCreateWavHeader = 1u << 5;

struct OldMacLayout {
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

// The fixed part is 32 bytes and stores neither blocks per frame nor bits per sample. Optional
// fields follow in a set order: peak level, then seek element count.
inline Bytes old_mac_stream(const OldMacLayout& layout) {
  Bytes out = bytes_of("MAC ");
  append_le16(out, layout.version);
  append_le16(out, layout.compression_level);
  append_le16(out, layout.format_flags);
  append_le16(out, layout.channels);
  append_le32(out, layout.sample_rate);
  append_le32(out, layout.wav_header_size);
  append_le32(out, 0);  // terminating bytes
  append_le32(out, layout.total_frames);
  append_le32(out, layout.final_frame_blocks);
  if (layout.format_flags & kOldPeakLevel) append_le32(out, 0x7FFF);
  // Without the flag there is one 4-byte seek element per frame.
  uint32_t seek_elements = layout.total_frames;
  if (layout.format_flags & kOldSeekElements) {
    seek_elements = layout.seek_elements;
    append_le32(out, seek_elements);
  }
  // The size field keeps its value even when the flag leaves the WAV header itself out.
  if (!(layout.format_flags & kOldCreateWavHeader))
    out.insert(out.end(), layout.wav_header_size, 0x22);
  out.insert(out.end(), size_t{seek_elements} * 4 + layout.frame_bytes, 0x11);
  return out;
}

}  // namespace tagsmith::engine::testing
