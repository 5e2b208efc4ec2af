// Walking the boxes that fill a span of memory, such as the payload of a
// loaded parent box. Every box it gives lies wholly inside the span.
#pragma once

#include <cstdint>
#include <span>

#include "engine/io/byte_reader.h"
#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

struct Box {
  BoxHeader header;
  std::span<const uint8_t> bytes;  // the whole box, header included

  std::span<const uint8_t> payload() const noexcept { return bytes.subspan(header.header_size); }
};

class BoxCursor {
 public:
  // `bytes` start at `offset` in the file.
  BoxCursor(std::span<const uint8_t> bytes, uint64_t offset) noexcept
      : reader_(bytes), offset_(offset) {}

  bool at_end() const noexcept { return reader_.at_end(); }
  // Where the next box would start, in the file.
  uint64_t offset() const noexcept { return offset_ + reader_.position(); }
  // The bytes not walked yet.
  std::span<const uint8_t> rest() const noexcept { return reader_.peek_rest(); }

  // The next box. A damaged header is an error and leaves the cursor where
  // it was; the caller cannot know where a following box would start.
  Result<Box> next();

 private:
  ByteReader reader_;
  uint64_t offset_;
};

}  // namespace tagsmith::engine::mp4
