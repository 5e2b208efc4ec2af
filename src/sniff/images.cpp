// Pictures.
#include "sniff/file_type_box.h"
#include "sniff/signatures.h"
#include "sniff/zip_entries.h"

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

bool riff_form(Bytes data, std::string_view form) noexcept {
  return starts_with(data, "RIFF") && has_at(data, 8, form);
}

bool is_heif_brand(std::string_view brand) noexcept {
  for (std::string_view heif :
       {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1"}) {
    if (brand == heif) return true;
  }
  return false;
}

// AVIF files are HEIF files too: an image brand "mif1" or "msf1" with an
// AVIF brand among the compatible ones is AVIF.
bool avif_box(const FileTypeBox& box) noexcept {
  if (box.major_brand == "avif" || box.major_brand == "avis") return true;
  return (box.major_brand == "mif1" || box.major_brand == "msf1") &&
         (box.has_brand("avif") || box.has_brand("avis"));
}

}  // namespace

bool is_jpeg(Bytes data) noexcept {
  return starts_with(data, "\xFF\xD8\xFF");
}

// The JPEG 2000 signature box.
bool is_jpeg2000(Bytes data) noexcept {
  return starts_with(data, "\0\0\0\x0CjP  \r\n\x87\n"sv);
}

bool is_png(Bytes data) noexcept {
  return starts_with(data, "\x89PNG\r\n\x1A\n");
}

bool is_gif(Bytes data) noexcept {
  return starts_with(data, "GIF87a") || starts_with(data, "GIF89a");
}

bool is_webp(Bytes data) noexcept {
  return riff_form(data, "WEBP");
}

// A little-endian TIFF whose header goes on with "CR" and major version 2.
bool is_canon_cr2(Bytes data) noexcept {
  return starts_with(data, "II*\0"sv) && has_at(data, 8, "CR\x02");
}

bool is_tiff(Bytes data) noexcept {
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  for (std::string_view magic : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
    if (starts_with(data, magic)) return true;
  }
  return false;
}

bool is_bmp(Bytes data) noexcept {
  // "BM", then after the 14-byte file header the size of one of the
  // defined information headers (core, OS/2 2, info, v2 to v5).
  if (!starts_with(data, "BM")) return false;
  const auto info_size = u32le(data, 14);
  if (!info_size) return false;
  for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (*info_size == known) return true;
  }
  return false;
}

bool is_jpeg_xr(Bytes data) noexcept {
  return starts_with(data, "II\xBC");
}

// "8BPS", version 1 (PSD) or 2 (PSB).
bool is_photoshop(Bytes data) noexcept {
  return starts_with(data, "8BPS\0\x01"sv) || starts_with(data, "8BPS\0\x02"sv);
}

// Reserved 0, type 1 (icon), and at least one image.
bool is_ico(Bytes data) noexcept {
  const auto images = u16le(data, 4);
  return starts_with(data, "\0\0\x01\0"sv) && images && *images > 0;
}

bool is_heif(Bytes data) noexcept {
  const auto box = file_type_box(data);
  return box && is_heif_brand(box->major_brand) && !avif_box(*box);
}

bool is_avif(Bytes data) noexcept {
  const auto box = file_type_box(data);
  return box && avif_box(*box);
}

// A bare JPEG XL codestream, or the signature box of its container.
bool is_jpeg_xl(Bytes data) noexcept {
  return starts_with(data, "\xFF\x0A") || starts_with(data, "\0\0\0\x0CJXL \r\n\x87\n"sv);
}

bool is_openraster(Bytes data) noexcept {
  return leading_mimetype_is(data, "image/openraster");
}

// An IFF85 "FORM" with the "AT&T" prefix, of a DjVu page, document or
// included file.
bool is_djvu(Bytes data) noexcept {
  if (!starts_with(data, "AT&TFORM")) return false;
  for (std::string_view form : {"DJVU", "DJVM", "DJVI"}) {
    if (has_at(data, 12, form)) return true;
  }
  return false;
}

}  // namespace tagsmith::sniff
