/*
 * Checks that data is named by the right recogniser, using short samples whose bytes are built in
 * memory. A recogniser is known by its position, counted from 1, in one ordered list that a table
 * of names and an enumeration repeat, so the three must keep the same order. The first recogniser
 * to accept the data decides, which is why the tests ask both who accepts a sample first and what
 * name comes out. One table of labelled samples feeds the tests of naming, coverage, shared names
 * and truncated input; overlaps, near misses, office packages and compound directories bring
 * samples of their own.
 */
#include "sniff/sniff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "samples.h"

namespace tagsmith::sniff {
namespace {

using namespace samples;

// The names every recogniser gives, in the order they are tried.
constexpr std::string_view kNames[] = {
    "application/wasm",
    "application/x-executable",
    "application/vnd.microsoft.portable-executable",
    "application/vnd.microsoft.portable-executable",
    "application/java",
    "application/x-llvm",
    "application/x-mach-binary",
    "application/vnd.android.dex",
    "application/vnd.android.dey",
    "application/x-x509-ca-cert",
    "application/x-executable",
    "application/x-x509-ca-cert",
    "application/epub+zip",
    "application/x-mobipocket-ebook",
    "image/jpeg",
    "image/jp2",
    "image/png",
    "image/gif",
    "image/webp",
    "image/x-canon-cr2",
    "image/tiff",
    "image/bmp",
    "image/vnd.ms-photo",
    "image/vnd.adobe.photoshop",
    "image/vnd.microsoft.icon",
    "image/heif",
    "image/avif",
    "image/jxl",
    "image/openraster",
    "image/vnd.djvu",
    "video/mp4",
    "video/x-m4v",
    "video/x-matroska",
    "video/webm",
    "video/quicktime",
    "video/x-msvideo",
    "video/x-ms-wmv",
    "video/mpeg",
    "video/x-flv",
    "audio/midi",
    "audio/mpeg",
    "audio/m4a",
    "audio/opus",
    "audio/ogg",
    "audio/x-flac",
    "audio/x-wav",
    "audio/amr",
    "audio/aac",
    "audio/x-aiff",
    "audio/x-dsf",
    "audio/x-ape",
    "application/font-woff",
    "application/font-woff",
    "application/font-sfnt",
    "application/font-sfnt",
    "application/msword",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.ms-excel",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.ms-powerpoint",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
    "application/epub+zip",
    "application/zip",
    "application/x-tar",
    "application/x-par2",
    "application/vnd.rar",
    "application/gzip",
    "application/x-bzip2",
    "application/vnd.bzip3",
    "application/x-7z-compressed",
    "application/x-xz",
    "application/pdf",
    "application/x-shockwave-flash",
    "application/rtf",
    "application/octet-stream",
    "application/postscript",
    "application/vnd.sqlite3",
    "application/x-nintendo-nes-rom",
    "application/x-google-chrome-extension",
    "application/vnd.ms-cab-compressed",
    "application/vnd.debian.binary-package",
    "application/x-unix-archive",
    "application/x-compress",
    "application/x-lzip",
    "application/x-rpm",
    "application/dicom",
    "application/zstd",
    "application/x-lz4",
    "application/x-ole-storage",
    "application/x-cpio",
    "text/html",
    "text/xml",
    "text/x-shellscript",
};

// Positions in the list, counted from 1.
enum Position : size_t {
  // Only this value is written out; the others follow by counting, so an enumerator added or moved
  // here needs the same change in kNames. Position p goes with kNames[p - 1]: kEot comes out as 78
  // and its name is kNames[77], "application/octet-stream".
  kWasm = 1,
  kElf,
  kExe,
  kDll,
  // Java classes and universal Mach-O files begin with the same four bytes, CA FE BA BE, and
  // differ in the samples only in what follows: 0x34 against 2 in the last byte. This recogniser
  // is asked first, so it has to refuse the small number for kMachO to be reached.
  kJava,
  kLlvm,
  kMachO,
  kDex,
  kDey,
  kDer,
  kCoff,
  kPem,
  kEpub,
  kMobi,
  kJpeg,
  kJp2,
  kPng,
  kGif,
  kWebp,
  kCr2,
  kTiff,
  kBmp,
  kJxr,
  kPsd,
  kIco,
  // Asked before kAvif, so the major brand "mif1" alone cannot settle it. With "heic" among the
  // compatible brands the sample belongs here, with "avif" among them it must be refused and left
  // to kAvif.
  kHeif,
  kAvif,
  kJxl,
  kOpenRaster,
  kDjvu,
  // The M4V and M4A samples also list "isom" and "mp42" as compatible brands, yet are expected at
  // kM4v and kM4a further down. This recogniser must therefore not accept a file just because one
  // of those brands is in its list.
  kMp4,
  kM4v,
  kMkv,
  kWebm,
  kQuickTime,
  kAvi,
  kWmv,
  kMpegVideo,
  kFlv,
  kMidi,
  // MPEG audio frames and ADTS frames both open with a run of set bits. The ADTS sample starts FF
  // F1, whose two layer bits are zero; it has to be refused here, or kAac would not be reached.
  kMp3,
  kM4a,
  kOpus,
  kOgg,
  kFlac,
  kWav,
  kAmr,
  kAac,
  kAiff,
  kDsf,
  kApe,
  kWoff,
  kWoff2,
  kTtf,
  kOtf,
  kDoc,
  kDocx,
  kXls,
  kXlsx,
  kPpt,
  kPptx,
  kOdt,
  kOds,
  kOdp,
  // Shares its name with kEpub but is tried much later. The sample whose mimetype entry comes
  // second is expected here, so kEpub must refuse it, and so must the ZIP-based recognisers in
  // between.
  kEpubArchive,
  kZip,
  kTar,
  kPar2,
  kRar,
  kGzip,
  kBzip2,
  kBzip3,
  k7z,
  kXz,
  kPdf,
  kSwf,
  kRtf,
  kEot,
  kPostScript,
  kSqlite,
  kNes,
  kCrx,
  kCab,
  kDeb,
  kAr,
  kCompress,
  kLzip,
  kRpm,
  kDicom,
  kZstd,
  kLz4,
  kOle,
  kCpio,
  kHtml,
  kXml,
  kShell,
};

// Class identifiers of the root storage, as a compound file stores them.
const std::string kWordClass("\x06\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46",
                             16);
// The length is passed because the identifier holds NUL bytes. Built from the literal alone, the
// string would end at the first of them and keep 10 of the 16 bytes here, and 3 in kWordClass.
// compound_file copies as many bytes as it is given, so a short string would leave the rest of the
// class field zero.
const std::string kPowerPointClass(
    "\x10\x8D\x81\x64\x9B\x4F\xCF\x11\x86\xEA\x00\xAA\x00\xB9\x29\xE8", 16);

// Gives one 512-byte header block in which only the file name and the magic are set; the other
// fields stay zero.
Sample tar_header() {
  Sample out = text("notes.txt");
  out.resize(512, 0);
  // Both zeros after the NUL are written as \x30 because a hex escape takes in each hex digit that
  // follows it: "\x00" with a plain 0 behind it would still be one escape. The eight bytes land at
  // offsets 257 to 264.
  const Sample magic = bytes("ustar\x00\x30\x30");
  std::copy(magic.begin(), magic.end(), out.begin() + 257);
  return out;
}

// Builds the fixed start of the header up to and including the magic number, 36 bytes in all.
Sample eot_header() {
  Sample out;
  put_le(out, 0x5A00, 4);      // EOTSize
  put_le(out, 0x5800, 4);      // FontDataSize
  put_le(out, 0x00020001, 4);  // Version
  // Three fields of four bytes make 12 so far, so growing to 34 adds 22 zero bytes and puts the
  // magic number at offset 34. A field added before this line is absorbed by the resize as long as
  // the total stays within 34.
  out.resize(34, 0);           // Flags, PANOSE, Charset, Italic, Weight, fsType
  // Written low byte first, so the data holds 4C 50.
  put_le(out, 0x504C, 2);      // MagicNumber
  return out;
}

// Ends right after the size of the information header, the field that tells a bitmap from text
// starting with "BM". That size lies at offset 14, after 2 + 4 + 4 + 4 bytes, which makes the
// sample 18 bytes long. The other fields are the same whatever `info_size` is.
Sample bmp_header(uint32_t info_size) {
  Sample out = bytes("BM");
  put_le(out, 0x46, 4);  // file size
  put_le(out, 0, 4);     // reserved
  put_le(out, 0x36, 4);  // pixel offset
  put_le(out, info_size, 4);
  return out;
}

Sample with_prefix(size_t zeros, const Sample& tail) {
  // The parentheses ask for `zeros` copies of 0; braces would mean a list of two elements. With
  // 128 zeros the tail starts at offset 128, where the DICOM sample needs its "DICM".
  return Sample(zeros, 0) + tail;
}

// Ties a sample to the recogniser expected to take it. `position` must be at least 1, since the
// tests use `position - 1` as an index into kNames. `what` is only printed when a check fails.
struct Case {
  const char* what;
  Sample data;
  size_t position;  // of the recogniser that must name it
};

// A sample of every recogniser's signature, and more where a format has
// several forms.
std::vector<Case> signature_cases() {
  // Literals holding a NUL go through bytes(), because text() receives a plain character pointer
  // and stops at the first NUL: the little-endian TIFF sample keeps its eight bytes this way but
  // would shrink to "II*". Letters and digits that are also hex digits are escaped when they
  // follow a hex escape, as in "\x7F\x45LF", where a plain E would join the 7F. The entries may
  // stand in another order, since the tests go by `position`.
  return {
      {"WebAssembly module", bytes("\0asm\x01\0\0\0"), kWasm},
      {"ELF", bytes("\x7F\x45LF\x02\x01\x01\0"), kElf},
      {"PE executable", pe_image(0x0022), kExe},
      {"DOS executable", bytes("MZ\x90\0\x03\0\0\0"), kExe},
      {"PE library", pe_image(0x2022), kDll},
      {"Java class", bytes("\xCA\xFE\xBA\xBE\0\0\0\x34"), kJava},
      {"LLVM bitcode", bytes("BC\xC0\xDE\x35\x14\0\0"), kLlvm},
      {"LLVM bitcode wrapper", bytes("\xDE\xC0\x17\x0B\0\0\0\0"), kLlvm},
      {"Mach-O 64-bit", bytes("\xCF\xFA\xED\xFE\x0C\0\0\x01"), kMachO},
      {"Mach-O universal", bytes("\xCA\xFE\xBA\xBE\0\0\0\x02"), kMachO},
      {"Dalvik executable", bytes("dex\n035\0"), kDex},
      {"optimised Dalvik executable", bytes("dey\n036\0"), kDey},
      {"DER certificate", bytes("\x30\x82\x03\x0A\x30\x82\x02\xF2\xA0\x03"), kDer},
      {"COFF object", bytes("\x64\x86\x03\0\0\0\0\0\x20\x01\0\0\x0C\0\0\0\0\0\0\0"), kCoff},
      {"PEM certificate", text("-----BEGIN CERTIFICATE-----\nMIIB"), kPem},
      {"EPUB",
       zip_entry("mimetype", "application/epub+zip") +
           zip_entry("META-INF/container.xml", kDeflated, 8),
       kEpub},
      {"Mobipocket", text("A_Book") + Sample(54, 0) + text("BOOKMOBI"), kMobi},
      {"JPEG", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF"), kJpeg},
      {"JPEG 2000", bytes("\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14\x66typjp2 "), kJp2},
      {"PNG", bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"), kPng},
      {"GIF 87a", text("GIF87a"), kGif},
      {"GIF 89a", text("GIF89a\x01\0"), kGif},
      {"WebP", bytes("RIFF\x24\0\0\0WEBPVP8 "), kWebp},
      {"Canon raw 2", bytes("II*\0\x10\0\0\0CR\x02\0"), kCr2},
      {"TIFF big-endian", bytes("MM\0*\0\0\0\x08"), kTiff},
      {"TIFF little-endian", bytes("II*\0\x08\0\0\0"), kTiff},
      {"BigTIFF", bytes("II+\0\x08\0\0\0"), kTiff},
      {"BMP with an info header", bmp_header(40), kBmp},
      {"BMP with a v5 header", bmp_header(124), kBmp},
      {"JPEG XR", bytes("II\xBC\x01"), kJxr},
      {"Photoshop", bytes("8BPS\0\x01\0\0"), kPsd},
      {"icon", bytes("\0\0\x01\0\x01\0\x10\x10"), kIco},
      {"HEIF", ftyp("heic", {"mif1", "heic"}), kHeif},
      {"HEIF image brand", ftyp("mif1", {"mif1", "heic"}), kHeif},
      {"AVIF", ftyp("avif", {"mif1", "avif"}), kAvif},
      {"AVIF under the image brand", ftyp("mif1", {"mif1", "avif", "miaf"}), kAvif},
      {"JPEG XL codestream", bytes("\xFF\x0A\xFA\x7F"), kJxl},
      {"JPEG XL container", bytes("\0\0\0\x0CJXL \r\n\x87\n"), kJxl},
      {"OpenRaster", zip_entry("mimetype", "image/openraster") + zip_entry("stack.xml", "<"),
       kOpenRaster},
      {"DjVu", bytes("AT&TFORM\0\0\x10\0DJVUINFO"), kDjvu},
      {"MP4", ftyp("isom", {"isom", "iso2", "avc1", "mp41"}), kMp4},
      {"M4V", ftyp("M4V ", {"M4V ", "M4A ", "mp42", "isom"}), kM4v},
      {"Matroska", ebml("matroska"), kMkv},
      {"WebM", ebml("webm"), kWebm},
      {"QuickTime", ftyp("qt  ", {"qt  "}), kQuickTime},
      {"QuickTime without a file type box", bytes("\0\0\0\x08wide\0\0\x10\0mdat"), kQuickTime},
      {"AVI", bytes("RIFF\x24\0\0\0AVI LIST"), kAvi},
      {"ASF", bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"), kWmv},
      {"MPEG program stream", bytes("\0\0\x01\xBA\x44\0"), kMpegVideo},
      {"MPEG video sequence", bytes("\0\0\x01\xB3\x14\0"), kMpegVideo},
      {"Flash video", bytes("FLV\x01\x05\0\0\0\x09"), kFlv},
      {"MIDI", bytes("MThd\0\0\0\x06\0\x01"), kMidi},
      {"MP3 with ID3v2", bytes("ID3\x04\0\0\0\0\x02\x01"), kMp3},
      {"MP3 frame", bytes("\xFF\xFB\x90\x64"), kMp3},
      {"MPEG-2 layer II frame", bytes("\xFF\xF4\x84\x00"), kMp3},
      {"M4A", ftyp("M4A ", {"M4A ", "mp42", "isom"}), kM4a},
      {"Opus", ogg_first_page("OpusHead\x01\x02\x38\x01\x80\xBB\0\0\0\0\0"), kOpus},
      {"Ogg Vorbis", ogg_first_page("\x01vorbis\0\0\0\0\x02\x44\xAC\0\0"), kOgg},
      {"FLAC", bytes("fLaC\0\0\0\x22"), kFlac},
      {"WAV", bytes("RIFF\x24\0\0\0WAVEfmt "), kWav},
      {"AMR", text("#!AMR\n"), kAmr},
      {"AMR wideband", text("#!AMR-WB\n"), kAmr},
      {"ADTS", bytes("\xFF\xF1\x50\x80\x02\x1F\xFC"), kAac},
      {"ADIF", text("ADIF"), kAac},
      {"AIFF", bytes("FORM\0\0\x10\0AIFFCOMM"), kAiff},
      {"AIFF-C", bytes("FORM\0\0\x10\0AIFCFVER"), kAiff},
      {"DSF", bytes("DSD \x1C\0\0\0\0\0\0\0"), kDsf},
      {"Monkey's Audio", bytes("MAC \x96\x0F\0\0"), kApe},
      {"WOFF", bytes("wOFF\0\x01\0\0"), kWoff},
      {"WOFF2", bytes("wOF2\0\x01\0\0"), kWoff2},
      {"TrueType", bytes("\0\x01\0\0\0\x0A\0\x80"), kTtf},
      {"Apple TrueType", bytes("true\0\x0A\0\x80"), kTtf},
      {"OpenType", bytes("OTTO\0\x0A\0\x80"), kOtf},
      {"Word 97", compound_file({"1Table", "WordDocument", "\x05SummaryInformation"}), kDoc},
      {"Word by its class only", compound_file({"Data"}, kWordClass), kDoc},
      {"Word document", open_xml("word/document.xml"), kDocx},
      {"Excel 97", compound_file({"Workbook"}), kXls},
      {"Excel 5", compound_file({"Book"}), kXls},
      {"Excel workbook", open_xml("xl/workbook.xml"), kXlsx},
      {"PowerPoint 97", compound_file({"Current User", "PowerPoint Document"}), kPpt},
      {"PowerPoint by its class only", compound_file({"Pictures"}, kPowerPointClass), kPpt},
      {"PowerPoint presentation", open_xml("ppt/presentation.xml"), kPptx},
      {"OpenDocument text",
       zip_entry("mimetype", "application/vnd.oasis.opendocument.text") +
           zip_entry("content.xml", kDeflated, 8),
       kOdt},
      {"OpenDocument spreadsheet",
       zip_entry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), kOds},
      {"OpenDocument presentation",
       zip_entry("mimetype", "application/vnd.oasis.opendocument.presentation"), kOdp},
      {"EPUB with its mimetype entry second",
       zip_entry("META-INF/container.xml", kDeflated, 8) +
           zip_entry("mimetype", "application/epub+zip"),
       kEpubArchive},
      {"ZIP", zip_entry("hello.txt", "hello"), kZip},
      {"empty ZIP", bytes("PK\x05\x06\0\0\0\0\0\0\0\0"), kZip},
      {"POSIX tar", tar_header(), kTar},
      {"PAR2", bytes("PAR2\0PKT\x5C\0\0\0"), kPar2},
      {"RAR 4", bytes("Rar!\x1A\x07\0\xCF"), kRar},
      {"RAR 5", bytes("Rar!\x1A\x07\x01\0"), kRar},
      {"gzip", bytes("\x1F\x8B\x08\0\0\0\0\0"), kGzip},
      {"bzip2", text("BZh91AY&SY"), kBzip2},
      {"bzip3", text("BZ3v1\0"), kBzip3},
      {"7z", bytes("7z\xBC\xAF\x27\x1C\0\x04"), k7z},
      {"xz", bytes("\xFD\x37zXZ\0\0\x04"), kXz},
      {"PDF", text("%PDF-1.7\n"), kPdf},
      {"compressed Flash", bytes("CWS\x0A\0\0\x10\0"), kSwf},
      {"RTF", text("{\\rtf1\\ansi"), kRtf},
      {"Embedded OpenType", eot_header(), kEot},
      {"PostScript", text("%!PS-Adobe-3.0\n"), kPostScript},
      {"SQLite", bytes("SQLite format 3\0\x10\0"), kSqlite},
      {"NES ROM", bytes("NES\x1A\x02\x01"), kNes},
      {"Chrome extension", bytes("Cr24\x03\0\0\0"), kCrx},
      {"cabinet", bytes("MSCF\0\0\0\0\x40\0\0\0"), kCab},
      {"Debian package", text("!<arch>\ndebian-binary   1342943816  0     0     100644  4  "),
       kDeb},
      {"ar archive", text("!<arch>\nhello.o/        0           0     0     644     "), kAr},
      {"compress", bytes("\x1F\x9D\x90"), kCompress},
      {"lzip", bytes("LZIP\x01\x0C"), kLzip},
      {"RPM", bytes("\xED\xAB\xEE\xDB\x03\0"), kRpm},
      {"DICOM", with_prefix(128, text("DICM\x02\0")), kDicom},
      {"Zstandard", bytes("\x28\xB5\x2F\xFD\x04\0"), kZstd},
      {"LZ4", bytes("\x04\x22\x4D\x18\x64\x40"), kLz4},
      {"compound file of another application", compound_file({"Contents"}), kOle},
      {"cpio newc", text("070701000001"), kCpio},
      {"cpio binary", bytes("\xC7\x71\x01\0"), kCpio},
      {"HTML", text("<!DOCTYPE html>\n<html>"), kHtml},
      {"HTML after white space, any case", text(" \r\n\t<HtMl lang=\"en\">"), kHtml},
      {"HTML comment", text("<!-- page -->"), kHtml},
      {"XML", text("<?xml version=\"1.0\"?>"), kXml},
      {"XML after a byte order mark", bytes("\xEF\xBB\xBF<?xml version=\"1.0\"?>"), kXml},
      {"shell script", text("#!/bin/sh\necho"), kShell},
  };
}

// The position of the first recogniser that accepts the data.
std::optional<size_t> first_acceptor(const Sample& data) {
  const auto list = recognisers();
  for (size_t i = 0; i < list.size(); ++i) {
    // Turns the index into a position: index 0 gives 1, which is kWasm.
    if (list[i].accepts(data)) return i + 1;
  }
  // An empty result compares unequal to any position, so a sample nobody accepts fails the
  // callers' comparison without a separate check.
  return std::nullopt;
}

TEST(Sniffer, RecognisersAreTriedInTheFixedOrderWithTheFixedNames) {
  const auto list = recognisers();
  // Stops the test here if the counts differ, because the loop below runs over the recognisers and
  // would otherwise index past the end of kNames.
  ASSERT_EQ(list.size(), std::size(kNames));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].mime, kNames[i]) << "recogniser " << i + 1;
  }
}

TEST(Sniffer, EachSignatureIsNamedByItsOwnRecogniser) {
  for (const Case& c : signature_cases()) {
    // The position is checked besides the name because some names are shared: if the WOFF
    // recogniser took the WOFF2 sample, the name would still be "application/font-woff" and the
    // next line alone would pass.
    EXPECT_EQ(first_acceptor(c.data), c.position) << c.what;
    // Asks the public function as well, so that its answer is held to the same order as the search
    // through the list.
    EXPECT_EQ(mime_type_of(c.data), kNames[c.position - 1]) << c.what;
  }
}

TEST(Sniffer, EveryRecogniserHasASample) {
  // One slot more than there are recognisers, so that positions index it directly and slot 0 stays
  // unused. The subscript below is not range-checked, so no sample may carry a position beyond the
  // end of the list.
  std::vector<bool> covered(recognisers().size() + 1, false);
  for (const Case& c : signature_cases()) covered[c.position] = true;
  for (size_t position = 1; position <= recognisers().size(); ++position) {
    EXPECT_TRUE(covered[position]) << "no sample for recogniser " << position;
  }
}

// Where two tests accept the same data, the earlier, more specific one
// decides: each sample here is accepted by the later recognisers too.
TEST(Sniffer, SpecificFormatsComeBeforeTheGeneralOnesTheyAreBuiltOn) {
  struct Overlap {
    const char* what;
    Sample data;
    size_t named_by;
    // Positions further down the list that must accept the data too. Only those named here are
    // tested; another recogniser that also accepts it goes unnoticed.
    std::vector<size_t> also_accepted_by;
  };
  const Overlap overlaps[] = {
      {"EPUB is a ZIP", zip_entry("mimetype", "application/epub+zip"), kEpub, {kEpubArchive, kZip}},
      {"an OpenRaster image is a ZIP",
       zip_entry("mimetype", "image/openraster"),
       kOpenRaster,
       {kZip}},
      {"a Word document is a ZIP", open_xml("word/document.xml"), kDocx, {kZip}},
      {"an Excel workbook is a ZIP", open_xml("xl/workbook.xml"), kXlsx, {kZip}},
      {"a PowerPoint presentation is a ZIP", open_xml("ppt/slides/slide1.xml"), kPptx, {kZip}},
      {"an OpenDocument text is a ZIP",
       zip_entry("mimetype", "application/vnd.oasis.opendocument.text"),
       kOdt,
       {kZip}},
      {"a Word 97 document is a compound file", compound_file({"WordDocument"}), kDoc, {kOle}},
      {"an Excel 97 workbook is a compound file", compound_file({"Workbook"}), kXls, {kOle}},
      {"a PowerPoint 97 file is a compound file",
       compound_file({"PowerPoint Document"}),
       kPpt,
       {kOle}},
      {"a Canon raw file is a TIFF", bytes("II*\0\x10\0\0\0CR\x02\0"), kCr2, {kTiff}},
      {"an Opus stream is Ogg", ogg_first_page("OpusHead\x01\x02"), kOpus, {kOgg}},
      {"a Debian package is an ar archive", text("!<arch>\ndebian-binary   "), kDeb, {kAr}},
  };
  for (const Overlap& o : overlaps) {
    // Shows that nobody earlier in the list takes the sample.
    EXPECT_EQ(first_acceptor(o.data), o.named_by) << o.what;
    for (size_t later : o.also_accepted_by) {
      // Shows that the overlap is real. If the general recogniser refused the sample, the order of
      // the two would not matter and the check above would prove nothing about it.
      EXPECT_TRUE(recognisers()[later - 1].accepts(o.data)) << o.what << ", recogniser " << later;
    }
  }
  // The executable test comes before the library test and would hide it if
  // it took every MZ file.
  EXPECT_FALSE(recognisers()[kExe - 1].accepts(pe_image(0x2022)));
}

// Six names belong to two recognisers each, for formats that are not the
// same: each of the two is reached by its own format's data.
TEST(Sniffer, SharedNamesBelongToTwoDifferentFormats) {
  std::map<std::string_view, std::vector<size_t>> positions;
  for (size_t i = 0; i < recognisers().size(); ++i) {
    // Positions are added in rising order, so each list comes out sorted; "application/font-woff"
    // gets {52, 53}. The expected lists must be written in the same order, since vectors compare
    // element by element.
    positions[recognisers()[i].mime].push_back(i + 1);
  }
  std::map<std::string_view, std::vector<size_t>> shared;
  for (const auto& [name, at] : positions) {
    if (at.size() > 1) shared[name] = at;
  }
  // The order of the entries is free, as the map sorts them by name, but within an entry the
  // earlier position comes first.
  const std::map<std::string_view, std::vector<size_t>> expected = {
      {"application/x-executable", {kElf, kCoff}},
      {"application/vnd.microsoft.portable-executable", {kExe, kDll}},
      {"application/x-x509-ca-cert", {kDer, kPem}},
      {"application/epub+zip", {kEpub, kEpubArchive}},
      {"application/font-woff", {kWoff, kWoff2}},
      {"application/font-sfnt", {kTtf, kOtf}},
  };
  // Works in both directions: a name that is no longer shared fails, and so does a newly shared
  // one. A recogniser added under an existing name therefore needs an entry above.
  EXPECT_EQ(shared, expected);
  // Kept in a variable because each call builds a new vector, and begin() and end() must come from
  // the same one.
  const std::vector<Case> cases = signature_cases();
  for (const auto& [name, at] : expected) {
    for (size_t position : at) {
      const bool reached = std::any_of(cases.begin(), cases.end(), [&](const Case& c) {
        // The label alone is not enough: the sample must also get past the earlier recognisers.
        // Comparing the label first keeps the search through the list to the samples that claim
        // this position.
        return c.position == position && first_acceptor(c.data) == position;
      });
      EXPECT_TRUE(reached) << name << " at " << position;
    }
  }
}

// Each sample resembles a known format but lacks something its recogniser has to insist on, so a
// test loosened too far shows up here.
TEST(Sniffer, NearMissesAreNotNamed) {
  struct Miss {
    const char* what;
    Sample data;
    // The name that must come out instead. It is empty when nothing may accept the data, and
    // "application/zip" where the data is still a valid ZIP although the more specific format is
    // refused.
    std::optional<std::string_view> name;
  };
  // Several entries are a good sample with one value changed. The bad bitrate turns the third byte
  // of the MP3 frame from 90 into F0, and the reserved version turns its second byte from FB into
  // EB. In the DER entry the outer length is 0x0100 = 256 and the inner one 0x0200 = 512, so the
  // inner part cannot fit. "BMW motor works" has 15 characters and ends one byte into the field
  // that bmp_header fills at offset 14.
  const Miss misses[] = {
      {"no bytes", {}, std::nullopt},
      {"plain text", text("hello, world"), std::nullopt},
      {"\"BM\" without an information header", text("BMW motor works"), std::nullopt},
      {"an icon holding no image", bytes("\0\0\x01\0\0\0"), std::nullopt},
      {"an sfnt without tables", bytes("\0\x01\0\0\0\0"), std::nullopt},
      {"an MPEG audio frame with the bad bitrate", bytes("\xFF\xFB\xF0\x64"), std::nullopt},
      {"an MPEG audio frame of the reserved version", bytes("\xFF\xEB\x90\x64"), std::nullopt},
      {"tags that only begin like HTML", text("<BRAND><ASIDE>"), std::nullopt},
      {"an EBML header of another document type", ebml("protobuf"), std::nullopt},
      {"a file type box of another brand", ftyp("crx ", {"crx "}), std::nullopt},
      {"RIFF of another form", bytes("RIFF\x24\0\0\0CDDAfmt "), std::nullopt},
      {"\"dex\" without version digits", bytes("dex\nabc\0"), std::nullopt},
      {"a DER sequence whose inner part is longer", bytes("\x30\x82\x01\x00\x30\x82\x02\x00"),
       std::nullopt},
      {"an OpenDocument template is no OpenDocument text",
       zip_entry("mimetype", "application/vnd.oasis.opendocument.text-template"),
       "application/zip"},
      {"a compressed mimetype entry cannot be read",
       zip_entry("mimetype", kDeflated, 8) + zip_entry("content.xml", kDeflated, 8),
       "application/zip"},
      {"a ZIP with an office-looking name outside the folders", zip_entry("myword/x.xml", "x"),
       "application/zip"},
      {"a compound file of an unknown version",
       [] {
         // The WordDocument stream is there and the file is otherwise well formed, so only the
         // version can cause the refusal. The result must be no name at all, not the general
         // compound file type.
         Sample cf = compound_file({"WordDocument"});
         // Low byte of the major version, which compound_file sets to 3; the high byte stays 0, so
         // the field now reads 5.
         cf[0x1A] = 5;
         return cf;
       }(),
       std::nullopt},
  };
  // Two empty values compare equal, so an entry without a name passes only if no name is given.
  for (const Miss& m : misses) EXPECT_EQ(mime_type_of(m.data), m.name) << m.what;
}

TEST(Sniffer, OfficePackagesAreToldApartByTheirParts) {
  struct OfficeCase {
    const char* what;
    Sample data;
    // The name is enough here, without a position: each of the three expected names belongs to a
    // single recogniser.
    std::string_view name;
  };
  // The sample with stored content types has no second entry, so its answer can come only from the
  // text inside the first. In the sample with descriptors the headers give both sizes as 0, and
  // adding them to the header's end would not lead to the next entry.
  const OfficeCase cases[] = {
      // The parts after [Content_Types].xml decide, even when data
      // descriptors hide the sizes and the walk must look for the next
      // header.
      {"sizes in data descriptors",
       zip_entry("[Content_Types].xml", kDeflated, 8, true) +
           zip_entry("_rels/.rels", kDeflated, 8, true) +
           zip_entry("xl/workbook.xml", kDeflated, 8, true),
       kNames[kXlsx - 1]},
      // A stored [Content_Types].xml names the main part's type before any
      // part is seen.
      {"stored content types",
       zip_entry("[Content_Types].xml",
                 "<Types><Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
                 "</Types>"),
       kNames[kPptx - 1]},
      // A Word document that embeds a workbook is still a Word document.
      {"an embedded workbook",
       open_xml("word/document.xml") + zip_entry("word/embeddings/sheet.xlsx", kDeflated, 8),
       kNames[kDocx - 1]},
  };
  for (const OfficeCase& c : cases) EXPECT_EQ(mime_type_of(c.data), c.name) << c.what;
}

TEST(Sniffer, CompoundFileDirectoriesAreFollowedThroughTheirChain) {
  // Seven streams before the main one put it in the second directory
  // sector, which the chain places before the first.
  const std::vector<std::string> late_word = {"a", "b", "c", "d", "e", "f", "g", "WordDocument"};
  // The root storage is entry 0, which makes WordDocument entry 8. At four entries a sector, 8 / 4
  // = 2 puts it in the last of three directory sectors. The chain runs through physical sectors 3,
  // 2, 1, so the name is found only by following it to the end.
  EXPECT_EQ(mime_type_of(compound_file(late_word)), "application/msword");
  // A chain that loops ends the walk; the file is still a compound file.
  const std::vector<std::string> others = {"a", "b", "c", "d", "e", "f", "g"};
  // Root and seven streams fill two directory sectors, and the looping chain runs 2, 1, 2 and so
  // on. A walk without a limit would never return, and the test would hang instead of failing.
  // None of the stream names points to an office format, so the general type is left.
  EXPECT_EQ(mime_type_of(compound_file(others, {}, true)), "application/x-ole-storage");
  // A directory cut short by the end of the data is read as far as it goes.
  const Sample whole = compound_file({"WordDocument"});
  // The whole file has 1536 bytes: header, allocation table and one directory sector starting at
  // 1024. Taking off 512 - 256 = 256 bytes leaves 1280, which is just behind the second entry, the
  // one named WordDocument. The sector is incomplete, but both entries in use are whole.
  const Sample cut(whole.begin(), whole.end() - (512 - 2 * 128));
  EXPECT_EQ(mime_type_of(cut), "application/msword");
}

// Every prefix of every sample, in its own allocation so that a read past
// the end is a read out of bounds, is looked at by every recogniser.
TEST(Sniffer, NoRecogniserReadsPastTheData) {
  // Nothing is asserted, so a read out of bounds shows up reliably only when the test runs under a
  // memory checker such as AddressSanitizer. The compound files dominate the cost: the smallest
  // has 1536 bytes, hence 1537 prefixes, each shown to 96 recognisers, or 147,552 calls.
  for (const Case& c : signature_cases()) {
    // Starts with the empty prefix and includes the full sample, hence `<=`.
    for (size_t size = 0; size <= c.data.size(); ++size) {
      const Sample prefix(c.data.begin(), c.data.begin() + static_cast<ptrdiff_t>(size));
      // Calls them directly, since a search for the first acceptor would stop early and leave the
      // later ones untried on that prefix.
      for (const Recogniser& recogniser : recognisers()) recogniser.accepts(prefix);
      // The name does not matter here; the cast marks the result as dropped on purpose.
      static_cast<void>(mime_type_of(prefix));
    }
  }
}

}  // namespace
}  // namespace tagsmith::sniff
