// Executables, object files and certificates.
#include "sniff/signatures.h"

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

// The COFF header flag of a PE image that is a library.
constexpr uint16_t kImageFileDll = 0x2000;

// Whether an "MZ" executable has a PE header that marks it as a DLL.
bool is_pe_library(Bytes data) noexcept {
  if (!starts_with(data, "MZ")) return false;
  const auto pe_offset = u32le(data, 0x3C);  // e_lfanew
  if (!pe_offset || !has_at(data, *pe_offset, "PE\0\0"sv)) return false;
  // Signature (4), Machine (2), NumberOfSections (2), TimeDateStamp (4),
  // PointerToSymbolTable (4), NumberOfSymbols (4), SizeOfOptionalHeader (2),
  // Characteristics (2).
  const auto characteristics = u16le(data, static_cast<size_t>(*pe_offset) + 22);
  return characteristics && (*characteristics & kImageFileDll) != 0;
}

// A class file's major version (45 is JDK 1.0) sits where a Mach-O fat
// header keeps its architecture count, which is small.
constexpr uint32_t kFirstClassFileMajor = 45;

// "dex\n" or "dey\n", three version digits and a NUL.
bool is_dalvik(Bytes data, std::string_view magic) noexcept {
  if (!starts_with(data, magic) || data.size() < 8 || data[7] != 0) return false;
  for (size_t i = 4; i < 7; ++i) {
    if (data[i] < '0' || data[i] > '9') return false;
  }
  return true;
}

}  // namespace

bool is_wasm(Bytes data) noexcept {
  return starts_with(data, "\0asm\x01\0\0\0"sv);
}

bool is_elf(Bytes data) noexcept {
  return starts_with(data, "\x7F\x45LF");
}

bool is_exe(Bytes data) noexcept {
  return starts_with(data, "MZ") && !is_pe_library(data);
}

bool is_dll(Bytes data) noexcept {
  return is_pe_library(data);
}

bool is_java_class(Bytes data) noexcept {
  const auto major = u16be(data, 6);
  return starts_with(data, "\xCA\xFE\xBA\xBE") && major && *major >= kFirstClassFileMajor;
}

bool is_llvm_bitcode(Bytes data) noexcept {
  // Raw bitcode ("BC" 0x0B17C0DE) or the bitcode wrapper header.
  return starts_with(data, "BC\xC0\xDE") || starts_with(data, "\xDE\xC0\x17\x0B");
}

bool is_mach_o(Bytes data) noexcept {
  for (std::string_view magic :
       {"\xFE\xED\xFA\xCE", "\xFE\xED\xFA\xCF", "\xCE\xFA\xED\xFE", "\xCF\xFA\xED\xFE"}) {
    if (starts_with(data, magic)) return true;
  }
  // Universal binaries: a big-endian fat header and its architecture count.
  if (!starts_with(data, "\xCA\xFE\xBA\xBE") && !starts_with(data, "\xCA\xFE\xBA\xBF")) {
    return false;
  }
  const auto architectures = u32be(data, 4);
  return architectures && *architectures >= 1 && *architectures < kFirstClassFileMajor;
}

bool is_dex(Bytes data) noexcept {
  return is_dalvik(data, "dex\n");
}

bool is_dey(Bytes data) noexcept {
  return is_dalvik(data, "dey\n");
}

bool is_der_certificate(Bytes data) noexcept {
  // Certificate ::= SEQUENCE { tbsCertificate SEQUENCE, ... }, both with a
  // two-byte length; the inner one lies within the outer one.
  if (!starts_with(data, "\x30\x82") || !has_at(data, 4, "\x30\x82")) return false;
  const auto outer = u16be(data, 2);
  const auto inner = u16be(data, 6);
  return outer && inner && static_cast<uint32_t>(*inner) + 4 <= *outer;
}

bool is_coff_object(Bytes data) noexcept {
  // A COFF object file (what compilers for Windows write): its file header
  // names a machine, holds sections and, unlike an image, has no optional
  // header.
  constexpr uint16_t kMachines[] = {0x014C, 0x8664, 0xAA64, 0x01C0, 0x01C4, 0x0200};
  const auto machine = u16le(data, 0);
  const auto sections = u16le(data, 2);
  const auto optional_header_size = u16le(data, 16);
  if (!machine || !sections || !optional_header_size || data.size() < 20) return false;
  if (*sections == 0 || *optional_header_size != 0) return false;
  for (uint16_t known : kMachines) {
    if (*machine == known) return true;
  }
  return false;
}

bool is_pem_certificate(Bytes data) noexcept {
  return starts_with(data, "-----BEGIN CERTIFICATE-----");
}

}  // namespace tagsmith::sniff
