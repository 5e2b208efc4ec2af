#include "engine/edit/same_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kCompareChunk = 64 * 1024;
static_assert(kCompareChunk % kCompareBlock == 0);

}  // namespace

Result<std::vector<ByteRange>> changed_parts(ByteStream& source, const Splice& splice) {
  std::vector<ByteRange> parts;
  const uint64_t length = splice.range.length;
  if (splice.bytes.size() != length) {
    parts.push_back({0, splice.bytes.size()});
    return parts;
  }
  std::array<uint8_t, kCompareChunk> buffer;  // filled by each read before it is compared
  // Blocks that differ extend the last part while the gap since its end is
  // short; a longer gap starts a new part.
  const auto mark = [&parts](uint64_t offset, uint64_t end) {
    if (!parts.empty() && offset - parts.back().end() < kJoinedGap) {
      parts.back().length = end - parts.back().offset;
    } else {
      parts.push_back({offset, end - offset});
    }
  };
  for (uint64_t done = 0; done < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    const std::span<uint8_t> chunk(buffer.data(), n);
    if (auto read = read_exact_at(source, splice.range.offset + done, chunk); !read) {
      return unexpected(std::move(read).error());
    }
    const uint8_t* wanted = splice.bytes.data() + done;
    if (std::memcmp(chunk.data(), wanted, n) != 0) {
      for (size_t block = 0; block < n; block += kCompareBlock) {
        const size_t size = std::min(kCompareBlock, n - block);
        if (std::memcmp(chunk.data() + block, wanted + block, size) != 0) {
          mark(done + block, done + block + size);
        }
      }
    }
    done += n;
  }
  return parts;
}

}  // namespace tagsmith::engine
