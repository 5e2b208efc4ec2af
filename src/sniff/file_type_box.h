// The ISO base media file type box ("ftyp") at the start of MP4, QuickTime,
// HEIF and AVIF data: the brands that say which of them it is.
#pragma once

#include <optional>
#include <string_view>

#include "sniff/byte_view.h"

namespace tagsmith::sniff {

struct FileTypeBox {
  std::string_view major_brand;
  Bytes compatible_brands;  // as far as the data holds the box

  // Whether the brand is the major brand or one of the compatible ones.
  bool has_brand(std::string_view brand) const noexcept;
};

std::optional<FileTypeBox> file_type_box(Bytes data) noexcept;

}  // namespace tagsmith::sniff
