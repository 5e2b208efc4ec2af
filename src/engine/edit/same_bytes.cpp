#include "engine/edit/same_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kCompareChunk = 64 * 1024;
constexpr size_t kComparePiece = 4 * 1024;
static_assert(kCompareChunk % kComparePiece == 0 && kComparePiece % kCompareBlock == 0);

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
    // Narrowed in two steps: a chunk that differs is compared by 4 KiB, and
    // only a 4 KiB piece that differs block by block (a title change then
    // costs 16 + 64 comparisons, not 1024).
    if (std::memcmp(chunk.data(), wanted, n) != 0) {
      for (size_t piece = 0; piece < n; piece += kComparePiece) {
        const size_t piece_size = std::min(kComparePiece, n - piece);
        if (std::memcmp(chunk.data() + piece, wanted + piece, piece_size) == 0) continue;
        for (size_t block = piece; block < piece + piece_size; block += kCompareBlock) {
          const size_t size = std::min(kCompareBlock, piece + piece_size - block);
          if (std::memcmp(chunk.data() + block, wanted + block, size) != 0) {
            mark(done + block, done + block + size);
          }
        }
      }
    }
    done += n;
  }
  return parts;
}

}  // namespace tagsmith::engine
