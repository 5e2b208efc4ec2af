#include "engine/vorbis/image_dimensions.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/io/byte_reader.h"

namespace tagsmith::engine {
namespace {

bool starts_with(std::span<const uint8_t> bytes, std::string_view signature) noexcept {
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// PNG: the IHDR chunk, which must come first, and for indexed images the
// PLTE chunk, which comes before the image data.
std::optional<ImageDimensions> png_dimensions(std::span<const uint8_t> bytes) noexcept {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
  if (!starts_with(bytes, kSignature)) return std::nullopt;
  ByteReader reader(bytes.subspan(kSignature.size()));
  const uint32_t header_length = reader.u32be();
  if (reader.chars(4) != "IHDR" || header_length < 13) return std::nullopt;
  ImageDimensions dimensions;
  dimensions.width = reader.u32be();
  dimensions.height = reader.u32be();
  const uint8_t bit_depth = reader.u8();
  const uint8_t colour_type = reader.u8();
  if (reader.overrun()) return std::nullopt;
  constexpr uint8_t kIndexed = 3;
  constexpr std::array<uint32_t, 7> kSamples{1, 0, 3, 1, 2, 0, 4};
  if (colour_type >= kSamples.size() || kSamples[colour_type] == 0) return std::nullopt;
  dimensions.colour_depth = bit_depth * kSamples[colour_type];
  if (colour_type != kIndexed) return dimensions;

  // Chunks: length, type, data, CRC.
  reader.seek(size_t{4} + 4 + header_length + 4);  // past IHDR
  while (!reader.overrun() && !reader.at_end()) {
    const uint32_t length = reader.u32be();
    const std::string_view type = reader.chars(4);
    if (reader.overrun()) break;
    if (type == "PLTE") {
      dimensions.indexed_colours = length / 3;
      break;
    }
    if (type == "IDAT" || type == "IEND" || !reader.has(size_t{length} + 4)) break;
    reader.skip(size_t{length} + 4);
  }
  return dimensions;
}

// JPEG: the first start-of-frame segment, found by walking the segments
// from the start of the image.
std::optional<ImageDimensions> jpeg_dimensions(std::span<const uint8_t> bytes) noexcept {
  if (!starts_with(bytes, "\xFF\xD8")) return std::nullopt;
  ByteReader reader(bytes.subspan(2));
  while (!reader.overrun()) {
    if (reader.u8() != 0xFF) return std::nullopt;
    uint8_t marker = reader.u8();
    while (marker == 0xFF && !reader.overrun()) marker = reader.u8();  // fill bytes
    if (reader.overrun()) return std::nullopt;
    const bool standalone = marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
    if (standalone) continue;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image, start of scan
    const uint16_t length = reader.u16be();
    if (reader.overrun() || length < 2) return std::nullopt;
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      ImageDimensions dimensions;
      const uint8_t precision = reader.u8();
      dimensions.height = reader.u16be();
      dimensions.width = reader.u16be();
      const uint8_t components = reader.u8();
      if (reader.overrun()) return std::nullopt;
      dimensions.colour_depth = uint32_t{precision} * components;
      return dimensions;
    }
    reader.skip(length - 2u);
  }
  return std::nullopt;
}

// GIF: the logical screen descriptor and its global colour table.
std::optional<ImageDimensions> gif_dimensions(std::span<const uint8_t> bytes) noexcept {
  if (!starts_with(bytes, "GIF87a") && !starts_with(bytes, "GIF89a")) return std::nullopt;
  ByteReader reader(bytes.subspan(6));
  ImageDimensions dimensions;
  dimensions.width = reader.u16le();
  dimensions.height = reader.u16le();
  const uint8_t packed = reader.u8();
  if (reader.overrun()) return std::nullopt;
  if (packed & 0x80) {
    const uint32_t bits = (packed & 0x07u) + 1;
    dimensions.colour_depth = bits;
    dimensions.indexed_colours = 1u << bits;
  } else {
    dimensions.colour_depth = ((packed >> 4) & 0x07u) + 1;  // the colour resolution
  }
  return dimensions;
}

// BMP: the file header, then the core (12-byte) or info (40 bytes or more)
// header.
std::optional<ImageDimensions> bmp_dimensions(std::span<const uint8_t> bytes) noexcept {
  constexpr size_t kFileHeaderSize = 14;
  if (!starts_with(bytes, "BM") || bytes.size() < kFileHeaderSize) return std::nullopt;
  ByteReader reader(bytes.subspan(kFileHeaderSize));
  const uint32_t header_size = reader.u32le();
  ImageDimensions dimensions;
  uint32_t colours_used = 0;
  uint16_t bit_count = 0;
  if (header_size == 12) {
    dimensions.width = reader.u16le();
    dimensions.height = reader.u16le();
    reader.skip(2);  // planes
    bit_count = reader.u16le();
  } else if (header_size >= 40) {
    const auto width = static_cast<int32_t>(reader.u32le());
    const auto height = static_cast<int32_t>(reader.u32le());
    reader.skip(2);  // planes
    bit_count = reader.u16le();
    reader.skip(16);  // compression, image size, resolution
    colours_used = reader.u32le();
    // A negative height marks rows stored top-down.
    dimensions.width = static_cast<uint32_t>(std::abs(int64_t{width}));
    dimensions.height = static_cast<uint32_t>(std::abs(int64_t{height}));
  } else {
    return std::nullopt;
  }
  if (reader.overrun()) return std::nullopt;
  dimensions.colour_depth = bit_count;
  if (bit_count > 0 && bit_count <= 8) {
    dimensions.indexed_colours = colours_used != 0 ? colours_used : 1u << bit_count;
  }
  return dimensions;
}

}  // namespace

std::optional<ImageDimensions> image_dimensions(std::span<const uint8_t> bytes) noexcept {
  if (auto png = png_dimensions(bytes)) return png;
  if (auto jpeg = jpeg_dimensions(bytes)) return jpeg;
  if (auto gif = gif_dimensions(bytes)) return gif;
  return bmp_dimensions(bytes);
}

}  // namespace tagsmith::engine
