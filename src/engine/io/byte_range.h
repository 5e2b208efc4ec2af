// A run of bytes by its place in a file or buffer: the one term every
// container layout uses for where a tag, a chunk, a box or the audio sits.
#pragma once

#include <cstdint>

namespace tagsmith::engine {

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;

  uint64_t end() const noexcept { return offset + length; }
  bool empty() const noexcept { return length == 0; }
  bool contains(uint64_t position) const noexcept { return position >= offset && position < end(); }
  bool operator==(const ByteRange&) const = default;
};

}  // namespace tagsmith::engine
