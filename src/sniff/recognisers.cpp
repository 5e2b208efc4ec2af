/*
 * Ties each format's test to a MIME name and a Kind in one constant table, which the two functions
 * at the end share. recognisers() hands out the rows for callers to walk, while mime_type_of()
 * walks them itself and gives the name of the first row whose test accepts the data. Row order
 * therefore decides the result when two tests accept the same bytes: a CR2 header also passes
 * is_tiff, so is_canon_cr2 has to stand before it. Tests that exclude each other, such as is_exe
 * and is_dll, need no order between them.
 */
#include <array>

#include "sniff/signatures.h"
#include "sniff/sniff.h"

namespace tagsmith::sniff {
namespace {

// The names end up in written files: they and their order are fixed. A name
// that appears twice belongs to two formats.
constexpr std::array kRecognisers{
    // Executables and certificates.
    Recogniser{"application/wasm", Kind::Executable, is_wasm},
    Recogniser{"application/x-executable", Kind::Executable, is_elf},
    Recogniser{"application/vnd.microsoft.portable-executable", Kind::Executable, is_exe},
    Recogniser{"application/vnd.microsoft.portable-executable", Kind::Executable, is_dll},
    Recogniser{"application/java", Kind::Executable, is_java_class},
    Recogniser{"application/x-llvm", Kind::Executable, is_llvm_bitcode},
    Recogniser{"application/x-mach-binary", Kind::Executable, is_mach_o},
    Recogniser{"application/vnd.android.dex", Kind::Executable, is_dex},
    Recogniser{"application/vnd.android.dey", Kind::Executable, is_dey},
    Recogniser{"application/x-x509-ca-cert", Kind::Executable, is_der_certificate},
    Recogniser{"application/x-executable", Kind::Executable, is_coff_object},
    Recogniser{"application/x-x509-ca-cert", Kind::Executable, is_pem_certificate},
    // Books.
    Recogniser{"application/epub+zip", Kind::Book, is_epub},
    Recogniser{"application/x-mobipocket-ebook", Kind::Book, is_mobi},
    // Images.
    Recogniser{"image/jpeg", Kind::Image, is_jpeg},
    Recogniser{"image/jp2", Kind::Image, is_jpeg2000},
    Recogniser{"image/png", Kind::Image, is_png},
    Recogniser{"image/gif", Kind::Image, is_gif},
    Recogniser{"image/webp", Kind::Image, is_webp},
    Recogniser{"image/x-canon-cr2", Kind::Image, is_canon_cr2},
    Recogniser{"image/tiff", Kind::Image, is_tiff},
    Recogniser{"image/bmp", Kind::Image, is_bmp},
    Recogniser{"image/vnd.ms-photo", Kind::Image, is_jpeg_xr},
    Recogniser{"image/vnd.adobe.photoshop", Kind::Image, is_photoshop},
    Recogniser{"image/vnd.microsoft.icon", Kind::Image, is_ico},
    Recogniser{"image/heif", Kind::Image, is_heif},
    Recogniser{"image/avif", Kind::Image, is_avif},
    Recogniser{"image/jxl", Kind::Image, is_jpeg_xl},
    Recogniser{"image/openraster", Kind::Image, is_openraster},
    Recogniser{"image/vnd.djvu", Kind::Image, is_djvu},
    // Video.
    Recogniser{"video/mp4", Kind::Video, is_mp4},
    Recogniser{"video/x-m4v", Kind::Video, is_m4v},
    Recogniser{"video/x-matroska", Kind::Video, is_matroska},
    Recogniser{"video/webm", Kind::Video, is_webm},
    Recogniser{"video/quicktime", Kind::Video, is_quicktime},
    Recogniser{"video/x-msvideo", Kind::Video, is_avi},
    Recogniser{"video/x-ms-wmv", Kind::Video, is_wmv},
    Recogniser{"video/mpeg", Kind::Video, is_mpeg_video},
    Recogniser{"video/x-flv", Kind::Video, is_flv},
    // Audio.
    Recogniser{"audio/midi", Kind::Audio, is_midi},
    Recogniser{"audio/mpeg", Kind::Audio, is_mp3},
    Recogniser{"audio/m4a", Kind::Audio, is_m4a},
    Recogniser{"audio/opus", Kind::Audio, is_opus},
    Recogniser{"audio/ogg", Kind::Audio, is_ogg},
    Recogniser{"audio/x-flac", Kind::Audio, is_flac},
    Recogniser{"audio/x-wav", Kind::Audio, is_wav},
    Recogniser{"audio/amr", Kind::Audio, is_amr},
    Recogniser{"audio/aac", Kind::Audio, is_aac},
    Recogniser{"audio/x-aiff", Kind::Audio, is_aiff},
    Recogniser{"audio/x-dsf", Kind::Audio, is_dsf},
    Recogniser{"audio/x-ape", Kind::Audio, is_ape},
    // Fonts.
    Recogniser{"application/font-woff", Kind::Font, is_woff},
    Recogniser{"application/font-woff", Kind::Font, is_woff2},
    Recogniser{"application/font-sfnt", Kind::Font, is_truetype},
    Recogniser{"application/font-sfnt", Kind::Font, is_opentype},
    // Documents.
    Recogniser{"application/msword", Kind::Document, is_doc},
    Recogniser{"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
               Kind::Document, is_docx},
    Recogniser{"application/vnd.ms-excel", Kind::Document, is_xls},
    Recogniser{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", Kind::Document,
               is_xlsx},
    Recogniser{"application/vnd.ms-powerpoint", Kind::Document, is_ppt},
    Recogniser{"application/vnd.openxmlformats-officedocument.presentationml.presentation",
               Kind::Document, is_pptx},
    Recogniser{"application/vnd.oasis.opendocument.text", Kind::Document, is_odt},
    Recogniser{"application/vnd.oasis.opendocument.spreadsheet", Kind::Document, is_ods},
    Recogniser{"application/vnd.oasis.opendocument.presentation", Kind::Document, is_odp},
    // Archives and other binary formats.
    Recogniser{"application/epub+zip", Kind::Archive, is_epub_archive},
    Recogniser{"application/zip", Kind::Archive, is_zip},
    Recogniser{"application/x-tar", Kind::Archive, is_tar},
    Recogniser{"application/x-par2", Kind::Archive, is_par2},
    Recogniser{"application/vnd.rar", Kind::Archive, is_rar},
    Recogniser{"application/gzip", Kind::Archive, is_gzip},
    Recogniser{"application/x-bzip2", Kind::Archive, is_bzip2},
    Recogniser{"application/vnd.bzip3", Kind::Archive, is_bzip3},
    Recogniser{"application/x-7z-compressed", Kind::Archive, is_7z},
    Recogniser{"application/x-xz", Kind::Archive, is_xz},
    Recogniser{"application/pdf", Kind::Archive, is_pdf},
    Recogniser{"application/x-shockwave-flash", Kind::Archive, is_swf},
    Recogniser{"application/rtf", Kind::Archive, is_rtf},
    Recogniser{"application/octet-stream", Kind::Archive, is_eot},
    Recogniser{"application/postscript", Kind::Archive, is_postscript},
    Recogniser{"application/vnd.sqlite3", Kind::Archive, is_sqlite},
    Recogniser{"application/x-nintendo-nes-rom", Kind::Archive, is_nes_rom},
    Recogniser{"application/x-google-chrome-extension", Kind::Archive, is_crx},
    Recogniser{"application/vnd.ms-cab-compressed", Kind::Archive, is_cab},
    Recogniser{"application/vnd.debian.binary-package", Kind::Archive, is_deb},
    Recogniser{"application/x-unix-archive", Kind::Archive, is_ar},
    Recogniser{"application/x-compress", Kind::Archive, is_unix_compress},
    Recogniser{"application/x-lzip", Kind::Archive, is_lzip},
    Recogniser{"application/x-rpm", Kind::Archive, is_rpm},
    Recogniser{"application/dicom", Kind::Archive, is_dicom},
    Recogniser{"application/zstd", Kind::Archive, is_zstd},
    Recogniser{"application/x-lz4", Kind::Archive, is_lz4},
    Recogniser{"application/x-ole-storage", Kind::Archive, is_ole_storage},
    Recogniser{"application/x-cpio", Kind::Archive, is_cpio},
    // Text.
    Recogniser{"text/html", Kind::Text, is_html},
    Recogniser{"text/xml", Kind::Text, is_xml},
    Recogniser{"text/x-shellscript", Kind::Text, is_shell_script},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and the caller has nothing
// to free. A caller that wants the same answer as mime_type_of() must keep the row order and stop
// at the first match. The rows also carry the Kind, which tells apart entries that share a name:
// is_epub is a Book and is_epub_archive an Archive.
std::span<const Recogniser> recognisers() noexcept {
  // The array's length is deduced from its initialisers, so an added row reaches callers with no
  // count to update.
  return kRecognisers;
}

// The name is a view of a string literal in the table, not of the data, so it remains usable after
// the bytes are gone. For example, data starting CA FE BA BE 00 00 00 34 is refused by the rows
// before is_java_class, which accepts it because the major version 0x34 is 52, at least 45. With
// 02 as the eighth byte that test refuses, and is_mach_o accepts a fat header with two
// architectures.
std::optional<std::string_view> mime_type_of(std::span<const uint8_t> data) noexcept {
  // Empty data is settled before a test runs. Callers that take the tests from recognisers() do
  // not pass through this check.
  if (data.empty()) return std::nullopt;
  // The cost grows with the position of the match, and unrecognised data goes through the whole
  // table. The function is noexcept, so a test that threw would end the program.
  for (const Recogniser& recogniser : kRecognisers) {
    // The Kind plays no part here, and a shared name hides which row matched: a DLL is refused by
    // is_exe and accepted by is_dll, with the same result as for an EXE.
    if (recogniser.accepts(data)) return recogniser.mime;
  }
  // Unrecognised data gives the same empty result as no data. It is not reported as
  // "application/octet-stream", which the table uses as the name for is_eot.
  return std::nullopt;
}

}  // namespace tagsmith::sniff
