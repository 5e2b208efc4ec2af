// Minimal Musepack streams built from the published layouts: the SV7 header
// and SV8 packets.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "ape/ape_bytes.h"

namespace tagsmith::engine::testing {

struct Sv7Layout {
  uint8_t stream_version = 0x07;
  uint32_t frame_count = 4;
  uint32_t sample_rate_index = 0;
  uint32_t max_band = 27;
  uint32_t frame_bytes = 64;
};

inline Bytes sv7_stream(const Sv7Layout& layout) {
  Bytes out = bytes_of("MP+");
  out.push_back(layout.stream_version);
  append_le32(out, layout.frame_count);
  append_le32(out, (layout.max_band << 24) | (layout.sample_rate_index << 16) | 0x7FFF);
  append_le32(out, 0);           // title gain and peak
  append_le32(out, 0);           // album gain and peak
  append_le32(out, 1u << 31);    // true gapless
  append_le32(out, 115u << 24);  // encoder version
  out.insert(out.end(), layout.frame_bytes, 0x33);
  return out;
}

// A size field of `width` bytes (7 bits each, high bit on all but the last).
inline void append_sv8_size(Bytes& out, uint64_t value, size_t width) {
  for (size_t i = width; i-- > 0;) {
    const auto group = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
    out.push_back(i == 0 ? group : group | 0x80);
  }
}

// A packet whose size counts key, size field and payload; the size field
// takes `width` bytes, or as few as it needs.
inline Bytes sv8_packet(std::string_view key, const Bytes& payload, size_t width = 0) {
  if (width == 0) {
    width = 1;
    while (2 + width + payload.size() >= (uint64_t{1} << (7 * width))) ++width;
  }
  Bytes out = bytes_of(key);
  append_sv8_size(out, 2 + width + payload.size(), width);
  append(out, payload);
  return out;
}

struct Sv8HeaderLayout {
  uint8_t stream_version = 8;
  uint64_t sample_count = 8820;
  uint64_t beginning_silence = 0;
  uint8_t sample_rate_index = 0;
  uint8_t max_used_bands = 28;
  uint8_t channels = 2;
  bool mid_side = true;
  uint8_t block_frames_log4 = 3;
  std::optional<uint32_t> crc = std::nullopt;  // the stored CRC, when it lies
  size_t extra_bytes = 0;                      // zero bytes after the fields
};

inline Bytes sv8_stream_header(const Sv8HeaderLayout& layout) {
  Bytes fields{layout.stream_version};
  append_sv8_size(fields, layout.sample_count, layout.sample_count < 128 ? 1 : 3);
  append_sv8_size(fields, layout.beginning_silence, 1);
  fields.push_back(
      static_cast<uint8_t>((layout.sample_rate_index << 5) | (layout.max_used_bands - 1)));
  fields.push_back(static_cast<uint8_t>(((layout.channels - 1) << 4) |
                                        (layout.mid_side ? 0x08 : 0) | layout.block_frames_log4));
  fields.insert(fields.end(), layout.extra_bytes, 0);
  const auto crc =
      static_cast<uint32_t>(crc32(0L, fields.data(), static_cast<uInt>(fields.size())));
  Bytes payload;
  append_be32(payload, layout.crc.value_or(crc));
  append(payload, fields);
  return sv8_packet("SH", payload);
}

// "MPCK" and the packets, in order.
inline Bytes sv8_stream(const std::vector<Bytes>& packets) {
  Bytes out = bytes_of("MPCK");
  for (const Bytes& packet : packets) append(out, packet);
  return out;
}

inline Bytes sv8_audio_packet() {
  return sv8_packet("AP", Bytes(40, 0x44));
}
inline Bytes sv8_end_packet() {
  return sv8_packet("SE", {});
}

}  // namespace tagsmith::engine::testing
