/*
 * Splits a leading "ftyp" box into its major brand and compatible brands, both views into the
 * caller's bytes, for has_brand to search.
 */
#include "sniff/file_type_box.h"

namespace tagsmith::sniff {

bool FileTypeBox::has_brand(std::string_view brand) const noexcept {
  if (major_brand == brand) return true;
  // Only whole four-byte entries count; a cut-off tail is ignored.
  for (size_t at = 0; at + 4 <= compatible_brands.size(); at += 4) {
    if (has_at(compatible_brands, at, brand)) return true;
  }
  return false;
}

std::optional<FileTypeBox> file_type_box(Bytes data) noexcept {
  // Size, "ftyp", major brand, minor version, then compatible brands.
  constexpr size_t kFixedSize = 16;
  const auto size = u32be(data, 0);
  if (!size || *size < kFixedSize || !has_at(data, 4, "ftyp")) return std::nullopt;
  const auto major = bytes_at(data, 8, 4);
  if (!major) return std::nullopt;
  // A box of size 24 in 20 bytes of data ends at 20, keeping one compatible brand.
  const size_t end = *size < data.size() ? *size : data.size();
  FileTypeBox box;
  box.major_brand = as_chars(*major);
  if (end > kFixedSize) box.compatible_brands = data.subspan(kFixedSize, end - kFixedSize);
  return box;
}

}  // namespace tagsmith::sniff
