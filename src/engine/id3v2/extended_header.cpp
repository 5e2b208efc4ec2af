/*
 * Works out how many bytes the extended header takes from its first four bytes, and refuses a
 * length that its version does not allow or the body does not hold.
 */
#include "engine/id3v2/extended_header.h"

#include "engine/id3v2/id3v2_header.h"
#include "engine/io/byte_reader.h"

namespace tagsmith::engine::id3v2 {

Result<size_t> extended_header_length(std::span<const uint8_t> body, uint8_t major) {
  const auto invalid = [] {
    return unexpected(Error::id3v2("Found an extended header with an invalid size"));
  };
  ByteReader reader(body);
  const auto size = reader.bytes(4);
  if (reader.overrun()) return invalid();

  uint64_t length = 0;
  if (major == 3) {
    const uint32_t declared =
        (uint32_t{size[0]} << 24) | (uint32_t{size[1]} << 16) | (uint32_t{size[2]} << 8) | size[3];
    if (declared != 6 && declared != 10) return invalid();
    // The declared size omits its own four bytes, so 6 gives 10 and 10 gives 14.
    length = uint64_t{declared} + 4;
  } else {
    // A synchsafe byte carries seven bits, so a set top bit is invalid; 00 00 02 01 is 2 * 128 + 1
    // = 257.
    if ((size[0] | size[1] | size[2] | size[3]) & 0x80) return invalid();
    length = synchsafe_u32(size[0], size[1], size[2], size[3]);
    if (length < 6) return invalid();
  }
  if (length > body.size()) return invalid();
  return static_cast<size_t>(length);
}

}  // namespace tagsmith::engine::id3v2
