// The 10-byte header that starts every ID3v2 tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/error.h"

namespace tagsmith::engine {

struct Id3v2Header {
  static constexpr uint64_t kSize = 10;

  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t flags = 0;
  uint32_t size = 0;  // bytes after the header, not counting a footer

  bool unsynchronised() const noexcept { return flags & 0x80; }
  // In ID3v2.2 the same bit marks a compressed tag instead (see check_id3v2_header).
  bool has_extended_header() const noexcept { return major >= 3 && (flags & 0x40); }
  bool experimental() const noexcept { return major >= 3 && (flags & 0x20); }
  // Only ID3v2.4 defines a footer (flag bit 4); it repeats the header after the tag.
  bool has_footer() const noexcept { return major == 4 && (flags & 0x10); }
  // Header, body and footer: where the data behind the tag starts.
  uint64_t total_size() const noexcept { return kSize + size + (has_footer() ? kSize : 0); }
};

// Parses "ID3", the version, the flags and the synchsafe size; nullopt if the
// bytes are not an ID3v2 header (a size byte with its top bit set, a version
// byte of 0xFF, or fewer than 10 bytes).
std::optional<Id3v2Header> parse_id3v2_header(std::span<const uint8_t> bytes) noexcept;

// Refuses the headers this reader cannot read: a major version other than 2,
// 3 and 4, and a compressed ID3v2.2 tag (whose compression was never defined).
Result<void> check_id3v2_header(const Id3v2Header& header);

// Synchsafe integers hold 28 bits: every size of a tag that is written must
// stay below this.
inline constexpr uint64_t kSynchsafeLimit = uint64_t{1} << 28;

// A 28-bit synchsafe integer from four bytes of seven bits each.
constexpr uint32_t synchsafe_u32(uint8_t a, uint8_t b, uint8_t c, uint8_t d) noexcept {
  return (uint32_t{a} << 21) | (uint32_t{b} << 14) | (uint32_t{c} << 7) | d;
}

}  // namespace tagsmith::engine
