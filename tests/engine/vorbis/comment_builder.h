// Builds Vorbis comment structures and FLAC picture structures byte by byte,
// for the Vorbis, FLAC and Ogg tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::engine::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline void append(Bytes& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline void put_u32le(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
inline void put_u32be(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Standard base64 with padding.
inline std::string encode_base64(std::span<const uint8_t> bytes) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    for (size_t c = 0; c < 4; ++c) {
      out += c <= n ? alphabet[(group >> (18 - 6 * c)) & 0x3F] : '=';
    }
  }
  return out;
}

// A comment structure: vendor string, field count and fields, each field
// given as its whole stored text ("NAME=value", or anything else).
inline Bytes comment_bytes(std::string_view vendor, std::initializer_list<std::string> fields) {
  size_t size = 8 + vendor.size();
  for (const std::string& field : fields) size += 4 + field.size();
  Bytes out;
  out.reserve(size);
  put_u32le(out, static_cast<uint32_t>(vendor.size()));
  append(out, vendor);
  put_u32le(out, static_cast<uint32_t>(fields.size()));
  for (const std::string& field : fields) {
    put_u32le(out, static_cast<uint32_t>(field.size()));
    append(out, field);
  }
  return out;
}

// A comment structure taken apart again: the vendor and each field's whole
// stored text, or nothing when the lengths do not add up to the bytes.
struct CommentStructure {
  std::string vendor;
  std::vector<std::string> fields;
};

inline std::optional<CommentStructure> split_comment_bytes(std::span<const uint8_t> bytes) {
  size_t at = 0;
  const auto u32 = [&]() -> std::optional<uint32_t> {
    if (bytes.size() - at < 4) return std::nullopt;
    const uint32_t value = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                           uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
    at += 4;
    return value;
  };
  const auto text = [&]() -> std::optional<std::string> {
    const auto length = u32();
    if (!length || bytes.size() - at < *length) return std::nullopt;
    std::string out(bytes.begin() + at, bytes.begin() + at + *length);
    at += *length;
    return out;
  };
  CommentStructure structure;
  auto vendor = text();
  const auto count = u32();
  if (!vendor || !count) return std::nullopt;
  structure.vendor = std::move(*vendor);
  for (uint32_t i = 0; i < *count; ++i) {
    auto field = text();
    if (!field) return std::nullopt;
    structure.fields.push_back(std::move(*field));
  }
  if (at != bytes.size()) return std::nullopt;
  return structure;
}

struct PictureParts {
  uint32_t type = 3;
  std::string mime = "image/png";
  std::string description = "cover";
  uint32_t width = 1;
  uint32_t height = 2;
  uint32_t depth = 24;
  uint32_t colours = 0;
  Bytes data = {0x89, 'P', 'N', 'G'};
};

// The FLAC picture structure: lengths and numbers big-endian.
inline Bytes picture_bytes(const PictureParts& parts) {
  Bytes out;
  put_u32be(out, parts.type);
  put_u32be(out, static_cast<uint32_t>(parts.mime.size()));
  append(out, parts.mime);
  put_u32be(out, static_cast<uint32_t>(parts.description.size()));
  append(out, parts.description);
  put_u32be(out, parts.width);
  put_u32be(out, parts.height);
  put_u32be(out, parts.depth);
  put_u32be(out, parts.colours);
  put_u32be(out, static_cast<uint32_t>(parts.data.size()));
  append(out, parts.data);
  return out;
}

// A METADATA_BLOCK_PICTURE field holding the picture.
inline std::string picture_field(const PictureParts& parts,
                                 std::string_view name = "METADATA_BLOCK_PICTURE") {
  return std::string(name) + "=" + encode_base64(picture_bytes(parts));
}

}  // namespace tagsmith::engine::testing
