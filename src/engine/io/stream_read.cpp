/*
 * Builds exact and size-checked reads on a loop over the stream's own read, which may deliver
 * fewer bytes than asked. Errors of the stream are passed on unchanged.
 */
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<size_t> read_up_to(ByteStream& stream, std::span<uint8_t> dst) {
  size_t filled = 0;
  while (filled < dst.size()) {
    auto n = stream.read(dst.subspan(filled));
    if (!n) return unexpected(std::move(n).error());
    // A read of 0 bytes means the end; without this stop the loop would never finish.
    if (*n == 0) break;
    filled += *n;
  }
  return filled;
}

Result<void> read_exact(ByteStream& stream, std::span<uint8_t> dst) {
  auto n = read_up_to(stream, dst);
  if (!n) return unexpected(std::move(n).error());
  // On failure the bytes that did arrive stay in `dst`, and the position has moved past them.
  if (*n != dst.size()) return unexpected(Error::io(kUnexpectedEof));
  return {};
}

Result<void> read_exact_at(ByteStream& stream, uint64_t offset, std::span<uint8_t> dst) {
  if (auto moved = stream.seek(offset); !moved) return moved;
  return read_exact(stream, dst);
}

Result<uint64_t> remaining_bytes(ByteStream& stream) {
  auto total = stream.size();
  if (!total) return unexpected(std::move(total).error());
  const uint64_t here = stream.position();
  // A position past the end counts as nothing left instead of wrapping.
  return *total > here ? *total - here : 0;
}

Result<std::vector<uint8_t>> read_vector(ByteStream& stream, uint64_t n) {
  auto left = remaining_bytes(stream);
  if (!left) return unexpected(std::move(left).error());
  // Tested before the allocation, so a damaged length cannot ask for more memory than the stream
  // has bytes.
  if (n > *left) return unexpected(Error::size_mismatch());
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  auto filled = read_exact(stream, bytes);
  if (!filled) return unexpected(std::move(filled).error());
  return bytes;
}

}  // namespace tagsmith::engine
