/*
 * Decodes the fields in stored order, widening the header size as optional ones appear, and tests
 * the box size only once the header size is final. The bounded form adds the check against the
 * parent.
 */
#include "engine/mp4/box_header.h"

#include <algorithm>

#include "engine/io/byte_reader.h"
#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {

Result<BoxHeader> decode_box_header_unbounded(std::span<const uint8_t> head, uint64_t offset,
                                              uint64_t room) {
  ByteReader reader(head.first(std::min<uint64_t>(head.size(), room)));
  BoxHeader header;
  header.offset = offset;
  const uint32_t size32 = reader.u32be();
  const auto name = reader.bytes(4);
  // Tested before the name is used, since it may have come back short.
  if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kHeaderIncomplete));
  header.type = fourcc_at(name);
  header.header_size = 8;
  if (size32 == 1) {
    header.size = reader.u64be();
    header.header_size = 16;
  } else if (size32 == 0) {
    // With 100 bytes of room the box is 100 long, so it can never pass its parent's end.
    header.size = room;
    header.size_to_end = true;
  } else {
    header.size = size32;
  }
  if (header.type == box::kUuid) {
    const auto user_type = reader.bytes(16);
    if (!reader.overrun()) {
      header.user_type.emplace();
      std::copy(user_type.begin(), user_type.end(), header.user_type->begin());
    }
    header.header_size += 16;
  }
  // Catches a 64-bit size or extended type that was cut short.
  if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kHeaderIncomplete));
  // Keeps payload_size() from wrapping: a "uuid" box of size 20 is refused, as its header takes
  // 24.
  if (header.size < header.header_size)
    return unexpected(Error::mp4_atom(detail::kSizeBelowHeader));
  return header;
}

Result<BoxHeader> decode_box_header(std::span<const uint8_t> head, uint64_t offset, uint64_t room) {
  auto header = decode_box_header_unbounded(head, offset, room);
  if (header && header->size > room) return unexpected(Error::mp4_atom(detail::kPastParent));
  return header;
}

}  // namespace tagsmith::engine::mp4
