// Bytes of MPEG audio and ADTS streams and of the tags around them, built in
// tests (shared by the container tests and the reading-cost test).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tagsmith::engine::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes filled(size_t count, uint8_t value = 0) {
  return Bytes(count, value);
}

// An ID3v2.4 tag with one UTF-8 TIT2 frame and `padding` zero bytes after it.
// `major` other than 4 makes a tag of an unsupported version when it is 5+.
inline Bytes id3v2_tag(std::string_view title, size_t padding = 0, uint8_t major = 4) {
  auto synchsafe = [](size_t n) {
    return Bytes{uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F),
                 uint8_t(n & 0x7F)};
  };
  const Bytes body = concat({text_bytes("\x03"), text_bytes(title)});
  const Bytes frame = concat({text_bytes("TIT2"), synchsafe(body.size()), Bytes{0, 0}, body});
  return concat({text_bytes("ID3"), Bytes{major, 0, 0}, synchsafe(frame.size() + padding), frame,
                 filled(padding)});
}

// A 128-byte ID3v1 tag with a title.
inline Bytes id3v1_tag(std::string_view title) {
  Bytes tag = concat({text_bytes("TAG"), text_bytes(title)});
  tag.resize(127, 0);
  tag.push_back(12);  // genre "Other"
  return tag;
}

// The header of an MPEG-1 Layer III frame at 128 kbit/s, 44.1 kHz, no CRC.
inline const Bytes kMpegHeader{0xFF, 0xFB, 0x90, 0x64};
inline constexpr size_t kMpegFrameLength = 417;

// `count` frames: the header above and a zero payload each.
inline Bytes mpeg_frames(size_t count) {
  Bytes out;
  out.reserve(count * kMpegFrameLength);
  for (size_t i = 0; i < count; ++i) {
    out.insert(out.end(), kMpegHeader.begin(), kMpegHeader.end());
    out.resize(out.size() + kMpegFrameLength - kMpegHeader.size(), 0);
  }
  return out;
}

// An ADTS header: AAC LC, MPEG-4, one channel.
inline Bytes adts_header(uint8_t sampling_index, uint16_t frame_length, bool crc = false) {
  const uint8_t profile = 1;  // LC
  const uint8_t channels = 1;
  return Bytes{0xFF,
               uint8_t(crc ? 0xF0 : 0xF1),
               uint8_t((profile << 6) | ((sampling_index & 0xF) << 2) | (channels >> 2)),
               uint8_t(((channels & 0x3) << 6) | ((frame_length >> 11) & 0x3)),
               uint8_t(frame_length >> 3),
               uint8_t(((frame_length & 0x7) << 5) | 0x1F),
               0xFC};
}

inline constexpr size_t kAdtsFrameLength = 200;

// `count` ADTS frames at 44.1 kHz with zero payloads.
inline Bytes adts_frames(size_t count) {
  Bytes out;
  const Bytes header = adts_header(4, kAdtsFrameLength);
  for (size_t i = 0; i < count; ++i) {
    out.insert(out.end(), header.begin(), header.end());
    out.resize(out.size() + kAdtsFrameLength - header.size(), 0);
  }
  return out;
}

}  // namespace tagsmith::engine::testing
