// Fonts.
#include "sniff/signatures.h"

namespace tagsmith::sniff {

using namespace std::string_view_literals;

bool is_woff(Bytes data) noexcept {
  return starts_with(data, "wOFF");
}

bool is_woff2(Bytes data) noexcept {
  return starts_with(data, "wOF2");
}

// An sfnt with TrueType outlines (version 1.0, or Apple's "true"), holding
// at least one table.
bool is_truetype(Bytes data) noexcept {
  if (!starts_with(data, "\0\x01\0\0"sv) && !starts_with(data, "true")) return false;
  const auto tables = u16be(data, 4);
  return tables && *tables > 0;
}

// An sfnt with CFF outlines.
bool is_opentype(Bytes data) noexcept {
  return starts_with(data, "OTTO");
}

}  // namespace tagsmith::sniff
