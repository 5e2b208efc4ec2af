/*
 * Recognises a tag header and, as a separate step, refuses versions that cannot be read. Parsing
 * lets through any major version but 0xFF, so the check has to pass before the body is read by its
 * version's layout.
 */
#include "engine/id3v2/id3v2_header.h"

#include <string>

namespace tagsmith::engine {

std::optional<Id3v2Header> parse_id3v2_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < Id3v2Header::kSize) return std::nullopt;
  if (b[0] != 'I' || b[1] != 'D' || b[2] != '3') return std::nullopt;
  if (b[3] == 0xFF || b[4] == 0xFF) return std::nullopt;
  // synchsafe_u32 shifts without masking, so a set top bit would spill into the next byte's bits.
  // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257.
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return std::nullopt;
  Id3v2Header header;
  header.major = b[3];
  header.minor = b[4];
  header.flags = b[5];
  header.size = synchsafe_u32(b[6], b[7], b[8], b[9]);
  return header;
}

Result<void> check_id3v2_header(const Id3v2Header& header) {
  if (header.major < 2 || header.major > 4) {
    return unexpected(Error::id3v2("Found an invalid version (v" + std::to_string(header.major) +
                                   "." + std::to_string(header.minor) +
                                   "), expected any major revision in: (2, 3, 4)"));
  }
  if (header.major == 2 && (header.flags & 0x40)) {
    return unexpected(Error::id3v2("Encountered a compressed ID3v2.2 tag"));
  }
  return {};
}

}  // namespace tagsmith::engine
