#include "engine/id3v2/id3v2_header.h"

namespace tagsmith::engine {

std::optional<Id3v2Header> parse_id3v2_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < Id3v2Header::kSize) return std::nullopt;
  if (b[0] != 'I' || b[1] != 'D' || b[2] != '3') return std::nullopt;
  if (b[3] == 0xFF || b[4] == 0xFF) return std::nullopt;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return std::nullopt;
  Id3v2Header header;
  header.major = b[3];
  header.minor = b[4];
  header.flags = b[5];
  header.size = synchsafe_u32(b[6], b[7], b[8], b[9]);
  return header;
}

}  // namespace tagsmith::engine
