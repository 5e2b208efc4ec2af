#include "engine/edit/same_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<bool> rewrites_same_bytes(ByteStream& source, const Splice& splice) {
  if (splice.bytes.size() != splice.range.length) return false;
  std::array<uint8_t, 64 * 1024> buffer;  // filled by each read before it is compared
  uint64_t done = 0;
  while (done < splice.range.length) {
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(buffer.size(), splice.range.length - done));
    const std::span<uint8_t> chunk(buffer.data(), n);
    if (auto read = read_exact_at(source, splice.range.offset + done, chunk); !read) {
      return unexpected(std::move(read).error());
    }
    if (std::memcmp(chunk.data(), splice.bytes.data() + done, n) != 0) return false;
    done += n;
  }
  return true;
}

}  // namespace tagsmith::engine
