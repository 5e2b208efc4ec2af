// Box headers and boxes read from a stream. The last header-sized window read
// is kept, so that a header that follows a small box (free, ftyp) comes from
// the bytes already read instead of another read call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/io/shared_bytes.h"
#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

class StreamBoxReader {
 public:
  explicit StreamBoxReader(ByteStream& stream) noexcept : stream_(stream) {}

  // The header of the box at `offset`, whose parent ends at `end`. With
  // `bounded` false the box may extend past `end` (the caller decides).
  Result<BoxHeader> header(uint64_t offset, uint64_t end, bool bounded);

  // All bytes of a box that lies inside the data (its header was bounded by
  // the stream's size), in one read, into memory that parts of the tag may
  // go on sharing.
  Result<SharedBytes> whole_box(const BoxHeader& box);

 private:
  Result<void> fill(uint64_t offset, uint64_t end);

  ByteStream& stream_;
  std::array<uint8_t, kMaxHeaderSize> window_{};
  uint64_t window_offset_ = 0;
  size_t window_size_ = 0;
};

}  // namespace tagsmith::engine::mp4
