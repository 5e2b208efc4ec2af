// Builds FLAC files byte by byte: "fLaC", metadata blocks, a few audio bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "vorbis/comment_builder.h"

namespace tagsmith::engine::testing {

struct BlockParts {
  uint8_t type = 0;
  Bytes body;
  // The length the header declares; the body's size when unset.
  std::optional<uint32_t> declared_length = std::nullopt;
};

// A plausible STREAMINFO body: 4096-sample blocks, 44.1 kHz, stereo, 16 bits.
inline Bytes stream_info_body() {
  constexpr uint8_t kHead[] = {0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00,
                               0x10, 0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0xAC, 0x44};
  Bytes body(34, 0xAB);  // total samples and MD5 signature: any bytes
  std::copy(std::begin(kHead), std::end(kHead), body.begin());
  return body;
}

inline BlockParts stream_info() {
  return {0, stream_info_body()};
}
inline BlockParts comment_block(const Bytes& comment) {
  return {4, comment};
}
inline BlockParts picture_block(const PictureParts& parts) {
  return {6, picture_bytes(parts)};
}
inline BlockParts padding(size_t length) {
  return {1, Bytes(length, 0)};
}

// The blocks in order, the last one flagged, then the audio bytes.
inline Bytes flac_file(const std::vector<BlockParts>& blocks,
                       const Bytes& audio = {0xFF, 0xF8, 0x69, 0x08}) {
  Bytes out = bytes_of("fLaC");
  for (size_t i = 0; i < blocks.size(); ++i) {
    const BlockParts& block = blocks[i];
    const uint32_t length =
        block.declared_length.value_or(static_cast<uint32_t>(block.body.size()));
    out.push_back(static_cast<uint8_t>((i + 1 == blocks.size() ? 0x80 : 0) | block.type));
    out.push_back(static_cast<uint8_t>(length >> 16));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    append(out, block.body);
  }
  append(out, audio);
  return out;
}

// An ID3v2.4 tag with one TIT2 frame, `padding` zero bytes after it and,
// if asked, a footer.
inline Bytes id3v2_tag(std::string_view title, size_t padding = 0, bool footer = false) {
  const uint32_t frame_size = static_cast<uint32_t>(title.size() + 1);
  Bytes out = bytes_of("ID3");
  const uint32_t size = static_cast<uint32_t>(10 + frame_size + padding);
  for (const uint32_t byte : {4u, 0u, footer ? 0x10u : 0u, (size >> 21) & 0x7F, (size >> 14) & 0x7F,
                              (size >> 7) & 0x7F, size & 0x7F}) {
    out.push_back(static_cast<uint8_t>(byte));
  }
  append(out, "TIT2");
  for (const uint32_t byte : {0u, 0u, 0u, frame_size, 0u, 0u, 3u}) {
    out.push_back(static_cast<uint8_t>(byte));
  }
  append(out, title);
  out.resize(out.size() + padding, 0);
  if (footer) {
    Bytes copy(out.begin(), out.begin() + 10);
    copy[0] = '3';
    copy[1] = 'D';
    copy[2] = 'I';
    append(out, copy);
  }
  return out;
}

}  // namespace tagsmith::engine::testing
