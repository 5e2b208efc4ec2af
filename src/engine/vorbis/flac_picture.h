// The FLAC picture structure: the body of a FLAC PICTURE block and, base64
// encoded, the value of a METADATA_BLOCK_PICTURE comment field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/generic/generic_tag.h"
#include "engine/io/shared_bytes.h"

namespace tagsmith::engine {

struct FlacPicture {
  uint32_t type_code = 0;   // the ID3v2 picture-type code
  std::string mime;         // as stored; empty when the writer gave none
  std::string description;  // as stored (UTF-8 by the format's rules)
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colour_depth = 0;     // bits per pixel
  uint32_t indexed_colours = 0;  // 0 for pictures without a palette
  SharedBytes data;

  // The generic picture: an empty MIME type or description is absent.
  Picture to_picture() const;
  // The same, moving the bytes out of this picture.
  Picture into_picture() &&;
  bool operator==(const FlacPicture&) const = default;
};

// Parses a whole picture structure. Every length is checked against the bytes
// that remain; bytes after the picture data are ignored.
Result<FlacPicture> parse_flac_picture(std::span<const uint8_t> bytes);
// The same, with the picture data left in the memory of `bytes` rather than
// copied.
Result<FlacPicture> parse_flac_picture_sharing(const SharedBytes& bytes);

// --- Writing ---

// The length of the structure render_flac_picture gives.
uint64_t flac_picture_size(const FlacPicture& picture) noexcept;
// The picture structure, which parse_flac_picture reads back as it was.
// Fails (too much data) when a length passes its 32-bit field.
Result<std::vector<uint8_t>> render_flac_picture(const FlacPicture& picture);
// The same structure without its last part, the picture's bytes, which a
// caller writes after it itself (a huge picture is not copied into it).
Result<std::vector<uint8_t>> render_flac_picture_head(const FlacPicture& picture);
// A generic picture as the structure stores it: an absent MIME type or
// description is empty text; width, height, colour depth and palette size
// come from the image bytes when image_dimensions reads them, zero otherwise.
FlacPicture flac_picture_from(Picture picture);

}  // namespace tagsmith::engine
