// Video containers.
#include "sniff/ebml_header.h"
#include "sniff/file_type_box.h"
#include "sniff/signatures.h"

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

bool major_brand_in(Bytes data, std::initializer_list<std::string_view> brands) noexcept {
  const auto box = file_type_box(data);
  if (!box) return false;
  for (std::string_view brand : brands) {
    if (box->major_brand == brand) return true;
  }
  return false;
}

}  // namespace

bool is_mp4(Bytes data) noexcept {
  return major_brand_in(
      data, {"isom", "iso2", "iso3", "iso4", "iso5", "iso6", "iso7", "iso8", "iso9", "mp41",
             "mp42", "mp71", "avc1", "dash", "mmp4", "MSNV", "F4V ", "F4P ", "NDAS", "NDSC",
             "NDSH", "NDSM", "NDSP", "NDSS", "NDXC", "NDXH", "NDXM", "NDXP", "NDXS"});
}

bool is_m4v(Bytes data) noexcept {
  return major_brand_in(data, {"M4V ", "M4VH", "M4VP"});
}

bool is_matroska(Bytes data) noexcept {
  return ebml_doc_type(data) == "matroska";
}

bool is_webm(Bytes data) noexcept {
  return ebml_doc_type(data) == "webm";
}

bool is_quicktime(Bytes data) noexcept {
  if (major_brand_in(data, {"qt  "})) return true;
  // Files from before the file type box start with one of the movie's
  // top-level atoms.
  for (std::string_view atom : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
    if (has_at(data, 4, atom)) return true;
  }
  return false;
}

bool is_avi(Bytes data) noexcept {
  return starts_with(data, "RIFF") && has_at(data, 8, "AVI ");
}

// The GUID of the ASF header object, as stored.
bool is_wmv(Bytes data) noexcept {
  return starts_with(data, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv);
}

// An MPEG program stream pack header, or a video sequence header.
bool is_mpeg_video(Bytes data) noexcept {
  return starts_with(data, "\0\0\x01\xBA"sv) || starts_with(data, "\0\0\x01\xB3"sv);
}

bool is_flv(Bytes data) noexcept {
  return starts_with(data, "FLV\x01");
}

}  // namespace tagsmith::sniff
