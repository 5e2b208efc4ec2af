// The signature test of each recognised format, by kind, in the order the
// recognisers are tried (recognisers.cpp). Each reads only within the data.
#pragma once

#include "sniff/byte_view.h"

namespace tagsmith::sniff {

// Executables and certificates (executables.cpp).
bool is_wasm(Bytes data) noexcept;
bool is_elf(Bytes data) noexcept;
bool is_exe(Bytes data) noexcept;
bool is_dll(Bytes data) noexcept;
bool is_java_class(Bytes data) noexcept;
bool is_llvm_bitcode(Bytes data) noexcept;
bool is_mach_o(Bytes data) noexcept;
bool is_dex(Bytes data) noexcept;
bool is_dey(Bytes data) noexcept;
bool is_der_certificate(Bytes data) noexcept;
bool is_coff_object(Bytes data) noexcept;
bool is_pem_certificate(Bytes data) noexcept;

// Books (books.cpp).
bool is_epub(Bytes data) noexcept;
bool is_mobi(Bytes data) noexcept;

// Images (images.cpp).
bool is_jpeg(Bytes data) noexcept;
bool is_jpeg2000(Bytes data) noexcept;
bool is_png(Bytes data) noexcept;
bool is_gif(Bytes data) noexcept;
bool is_webp(Bytes data) noexcept;
bool is_canon_cr2(Bytes data) noexcept;
// Canon CR2 files are built on TIFF and share its opening bytes, so is_canon_cr2 has to be asked
// first.
bool is_tiff(Bytes data) noexcept;
bool is_bmp(Bytes data) noexcept;
bool is_jpeg_xr(Bytes data) noexcept;
bool is_photoshop(Bytes data) noexcept;
bool is_ico(Bytes data) noexcept;
bool is_heif(Bytes data) noexcept;
bool is_avif(Bytes data) noexcept;
bool is_jpeg_xl(Bytes data) noexcept;
bool is_openraster(Bytes data) noexcept;
bool is_djvu(Bytes data) noexcept;

// Video (video.cpp).
bool is_mp4(Bytes data) noexcept;
// Goes by the major brand alone: "M4V ", "M4VH" or "M4VP". None of these is in is_mp4's brand
// list, so no data passes both tests.
bool is_m4v(Bytes data) noexcept;
bool is_matroska(Bytes data) noexcept;
// WebM is a profile of Matroska with the same EBML header. The document type must equal "webm"
// exactly, so data that passes here fails is_matroska.
bool is_webm(Bytes data) noexcept;
// Needs the major brand "qt  " or, failing that, a known atom name at offset 4, behind the atom's
// four size bytes. The size is not compared.
bool is_quicktime(Bytes data) noexcept;
// WAV and WebP also start with "RIFF", so the form type "AVI " at offset 8 decides. The size in
// bytes 4 to 7 is not compared.
bool is_avi(Bytes data) noexcept;
// The GUID opens every ASF file, so one that holds only audio passes too.
bool is_wmv(Bytes data) noexcept;
bool is_mpeg_video(Bytes data) noexcept;
bool is_flv(Bytes data) noexcept;

// Audio (audio.cpp).
bool is_midi(Bytes data) noexcept;
bool is_mp3(Bytes data) noexcept;
bool is_m4a(Bytes data) noexcept;
bool is_opus(Bytes data) noexcept;
// Opus audio usually comes in an Ogg container, so the narrower is_opus goes first.
bool is_ogg(Bytes data) noexcept;
bool is_flac(Bytes data) noexcept;
bool is_wav(Bytes data) noexcept;
bool is_amr(Bytes data) noexcept;
bool is_aac(Bytes data) noexcept;
bool is_aiff(Bytes data) noexcept;
bool is_dsf(Bytes data) noexcept;
bool is_ape(Bytes data) noexcept;

// Fonts (fonts.cpp).
bool is_woff(Bytes data) noexcept;
bool is_woff2(Bytes data) noexcept;
bool is_truetype(Bytes data) noexcept;
bool is_opentype(Bytes data) noexcept;

// Documents (documents.cpp).
bool is_doc(Bytes data) noexcept;
bool is_docx(Bytes data) noexcept;
bool is_xls(Bytes data) noexcept;
bool is_xlsx(Bytes data) noexcept;
bool is_ppt(Bytes data) noexcept;
bool is_pptx(Bytes data) noexcept;
bool is_odt(Bytes data) noexcept;
bool is_ods(Bytes data) noexcept;
bool is_odp(Bytes data) noexcept;

// Archives and other binary formats (archives.cpp, compressed.cpp).
bool is_epub_archive(Bytes data) noexcept;
bool is_zip(Bytes data) noexcept;
bool is_tar(Bytes data) noexcept;
bool is_par2(Bytes data) noexcept;
bool is_rar(Bytes data) noexcept;
bool is_gzip(Bytes data) noexcept;
bool is_bzip2(Bytes data) noexcept;
bool is_bzip3(Bytes data) noexcept;
bool is_7z(Bytes data) noexcept;
bool is_xz(Bytes data) noexcept;
bool is_pdf(Bytes data) noexcept;
bool is_swf(Bytes data) noexcept;
bool is_rtf(Bytes data) noexcept;
bool is_eot(Bytes data) noexcept;
bool is_postscript(Bytes data) noexcept;
bool is_sqlite(Bytes data) noexcept;
bool is_nes_rom(Bytes data) noexcept;
bool is_crx(Bytes data) noexcept;
bool is_cab(Bytes data) noexcept;
bool is_deb(Bytes data) noexcept;
// A Debian package is itself an ar archive, so is_deb must be tried before this.
bool is_ar(Bytes data) noexcept;
bool is_unix_compress(Bytes data) noexcept;
bool is_lzip(Bytes data) noexcept;
bool is_rpm(Bytes data) noexcept;
bool is_dicom(Bytes data) noexcept;
bool is_zstd(Bytes data) noexcept;
bool is_lz4(Bytes data) noexcept;
bool is_ole_storage(Bytes data) noexcept;
bool is_cpio(Bytes data) noexcept;

// Text (text.cpp).
bool is_html(Bytes data) noexcept;
// Skips a byte order mark and white space as is_html does, but compares "<?xml" with case: "<?XML"
// fails.
bool is_xml(Bytes data) noexcept;
// Skips nothing before "#!", and takes whatever interpreter the path names: "#!/usr/bin/python3"
// passes, "#!python3" does not.
bool is_shell_script(Bytes data) noexcept;

}  // namespace tagsmith::sniff
