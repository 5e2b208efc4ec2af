// The size and colour depth a FLAC picture structure records, read from the
// headers of the four image formats it is usually given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tagsmith::engine {

struct ImageDimensions {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colour_depth = 0;     // bits per pixel as the image stores them
  uint32_t indexed_colours = 0;  // the palette size of an indexed image; 0 otherwise
  bool operator==(const ImageDimensions&) const = default;
};

// Recognises PNG, JPEG, GIF and BMP by their signatures and reads their
// headers; nothing for other bytes, or when the header is cut short or
// damaged. Indexed images (PNG with a palette, GIF, BMP of 8 bits or fewer)
// give the width of an index as the depth and the palette's size as the
// colour count.
std::optional<ImageDimensions> image_dimensions(std::span<const uint8_t> bytes) noexcept;

}  // namespace tagsmith::engine
