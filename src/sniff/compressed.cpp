// Compressed streams.
#include "sniff/signatures.h"

namespace tagsmith::sniff {

using namespace std::string_view_literals;

// The gzip magic and the deflate method, the only one defined.
bool is_gzip(Bytes data) noexcept {
  return starts_with(data, "\x1F\x8B\x08");
}

// "BZh" and a block size digit.
bool is_bzip2(Bytes data) noexcept {
  return starts_with(data, "BZh") && data.size() > 3 && data[3] >= '1' && data[3] <= '9';
}

bool is_bzip3(Bytes data) noexcept {
  return starts_with(data, "BZ3v1");
}

bool is_7z(Bytes data) noexcept {
  return starts_with(data, "7z\xBC\xAF\x27\x1C");
}

bool is_xz(Bytes data) noexcept {
  return starts_with(data, "\xFD\x37zXZ\0"sv);
}

bool is_zstd(Bytes data) noexcept {
  return starts_with(data, "\x28\xB5\x2F\xFD");
}

// The LZ4 frame format, and the legacy frame of older tools.
bool is_lz4(Bytes data) noexcept {
  return starts_with(data, "\x04\x22\x4D\x18") || starts_with(data, "\x02\x21\x4C\x18");
}

}  // namespace tagsmith::sniff
