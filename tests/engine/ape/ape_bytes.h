// Byte builders for tests of APE tags and of the containers that end with
// them: items, whole tags (footer, optional header), and the neighbouring
// ID3v1 and ID3v2 tags. Header-only so that the container tests share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::engine::testing {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& out, std::string_view text) {
  // Byte by byte: g++ 12 wrongly sees an overflow in a range insert here.
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}
inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
inline void append_le16(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 16; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
inline void append_le32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
inline void append_be32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
inline Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline constexpr uint32_t kTextItem = 0;
inline constexpr uint32_t kBinaryItem = 1u << 1;
inline constexpr uint32_t kLocatorItem = 2u << 1;
inline constexpr uint32_t kReservedItem = 3u << 1;
inline constexpr uint32_t kReadOnlyItem = 1u;

// One item: value size, flags, key, NUL, value.
inline Bytes ape_item(std::string_view key, std::string_view value, uint32_t flags = kTextItem) {
  Bytes out;
  append_le32(out, static_cast<uint32_t>(value.size()));
  append_le32(out, flags);
  append(out, key);
  out.push_back(0);
  append(out, value);
  return out;
}

struct ApeTagLayout {
  uint32_t version = 2000;
  bool header = true;
  std::vector<Bytes> items = {};
  std::optional<uint32_t> item_count = std::nullopt;  // the stored count, when it lies
  std::optional<uint32_t> size = std::nullopt;        // the stored size, when it lies
  uint32_t extra_flags = 0;
};

inline Bytes ape_block(uint32_t version, uint32_t size, uint32_t count, uint32_t flags) {
  Bytes out;
  append(out, "APETAGEX");
  append_le32(out, version);
  append_le32(out, size);
  append_le32(out, count);
  append_le32(out, flags);
  out.insert(out.end(), 8, 0);
  return out;
}

// The whole tag: header (if asked for), items, footer.
inline Bytes ape_tag(const ApeTagLayout& layout) {
  Bytes items;
  for (const Bytes& item : layout.items) append(items, item);
  const uint32_t size = layout.size.value_or(static_cast<uint32_t>(items.size() + 32));
  const uint32_t count = layout.item_count.value_or(static_cast<uint32_t>(layout.items.size()));
  const uint32_t flags = layout.extra_flags | (layout.header ? 1u << 31 : 0);
  Bytes out;
  if (layout.header) append(out, ape_block(layout.version, size, count, flags | 1u << 29));
  append(out, items);
  append(out, ape_block(layout.version, size, count, flags));
  return out;
}

// An ID3v1 tag with a title.
inline Bytes id3v1_tag(std::string_view title) {
  Bytes out = bytes_of("TAG");
  Bytes field(125, 0);
  for (size_t i = 0; i < title.size() && i < 30; ++i) field[i] = static_cast<uint8_t>(title[i]);
  field[124] = 255;  // no genre
  append(out, field);
  return out;
}

// An ID3v2.4 tag holding one UTF-8 TIT2 frame and some padding.
inline Bytes id3v2_tag(std::string_view title, uint32_t padding = 16) {
  auto synchsafe = [](Bytes& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back((value >> shift) & 0x7F);
  };
  Bytes frame = bytes_of("TIT2");
  synchsafe(frame, static_cast<uint32_t>(title.size() + 1));
  frame.push_back(0);
  frame.push_back(0);
  frame.push_back(3);  // UTF-8
  append(frame, title);
  Bytes out = bytes_of("ID3");
  out.push_back(4);
  out.push_back(0);
  out.push_back(0);
  synchsafe(out, static_cast<uint32_t>(frame.size() + padding));
  append(out, frame);
  out.insert(out.end(), padding, 0);
  return out;
}

}  // namespace tagsmith::engine::testing
