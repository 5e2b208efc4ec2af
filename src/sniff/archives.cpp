// Archives, packages and containers of other data.
#include "sniff/compound_file.h"
#include "sniff/signatures.h"
#include "sniff/zip_entries.h"

namespace tagsmith::sniff {

using namespace std::string_view_literals;

// An EPUB whose "mimetype" entry is not the first one, as some packers write
// it: still a book, not a plain archive.
bool is_epub_archive(Bytes data) noexcept {
  return any_mimetype_is(data, "application/epub+zip");
}

// A local file header, an empty archive's end record, or the marker of a
// split archive.
bool is_zip(Bytes data) noexcept {
  return starts_with(data, "PK\x03\x04") || starts_with(data, "PK\x05\x06") ||
         starts_with(data, "PK\x07\x08");
}

// The POSIX ("ustar\0") or GNU ("ustar ") magic of the first header block.
bool is_tar(Bytes data) noexcept {
  return has_at(data, 257, "ustar\0"sv) || has_at(data, 257, "ustar ");
}

bool is_par2(Bytes data) noexcept {
  return starts_with(data, "PAR2\0PKT"sv);
}

// RAR 1.5 to 4 and RAR 5.
bool is_rar(Bytes data) noexcept {
  return starts_with(data, "Rar!\x1A\x07\0"sv) || starts_with(data, "Rar!\x1A\x07\x01\0"sv);
}

bool is_unix_compress(Bytes data) noexcept {
  // LZW (compress) and LZH (SCO compress -H).
  return starts_with(data, "\x1F\x9D") || starts_with(data, "\x1F\xA0");
}

bool is_pdf(Bytes data) noexcept {
  return starts_with(data, "%PDF-");
}

// Uncompressed, zlib- and LZMA-compressed Flash files.
bool is_swf(Bytes data) noexcept {
  return starts_with(data, "FWS") || starts_with(data, "CWS") || starts_with(data, "ZWS");
}

bool is_rtf(Bytes data) noexcept {
  return starts_with(data, "{\\rtf");
}

// The Embedded OpenType header: a known version at 8 and the magic number
// 0x504C at 34, both little-endian.
bool is_eot(Bytes data) noexcept {
  if (!has_at(data, 34, "LP")) return false;
  const auto version = u32le(data, 8);
  return version && (*version == 0x00010000 || *version == 0x00020001 || *version == 0x00020002);
}

// A PostScript file, or the binary header of a DOS EPS file.
bool is_postscript(Bytes data) noexcept {
  return starts_with(data, "%!PS") || starts_with(data, "\xC5\xD0\xD3\xC6");
}

bool is_sqlite(Bytes data) noexcept {
  return starts_with(data, "SQLite format 3\0"sv);
}

bool is_nes_rom(Bytes data) noexcept {
  return starts_with(data, "NES\x1A");
}

bool is_crx(Bytes data) noexcept {
  return starts_with(data, "Cr24");
}

// "MSCF" and four reserved zero bytes.
bool is_cab(Bytes data) noexcept {
  return starts_with(data, "MSCF\0\0\0\0"sv);
}

// An ar archive whose first member is "debian-binary".
bool is_deb(Bytes data) noexcept {
  return starts_with(data, "!<arch>\n") && has_at(data, 8, "debian-binary");
}

bool is_ar(Bytes data) noexcept {
  return starts_with(data, "!<arch>\n");
}

bool is_lzip(Bytes data) noexcept {
  return starts_with(data, "LZIP");
}

// The RPM lead.
bool is_rpm(Bytes data) noexcept {
  return starts_with(data, "\xED\xAB\xEE\xDB");
}

// "DICM" after the 128-byte preamble.
bool is_dicom(Bytes data) noexcept {
  return has_at(data, 128, "DICM");
}

bool is_ole_storage(Bytes data) noexcept {
  return is_compound_file(data);
}

// The portable ASCII forms (odc, newc, newc with checksum) and the old
// binary form in either byte order.
bool is_cpio(Bytes data) noexcept {
  for (std::string_view magic : {"070707", "070701", "070702", "\xC7\x71", "\x71\xC7"}) {
    if (starts_with(data, magic)) return true;
  }
  return false;
}

}  // namespace tagsmith::sniff
