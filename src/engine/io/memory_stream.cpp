/*
 * Reads of both stream classes go through one helper, which copies what lies at the position,
 * moves the position on and returns the count, so the end shows as 0 and not as an error. Seeking
 * just stores the number, even one past the end.
 */
#include "engine/io/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace tagsmith::engine {
namespace {

size_t read_from(std::span<const uint8_t> bytes, uint64_t& position, std::span<uint8_t> dst) {
  if (position >= bytes.size()) return 0;
  // The cast loses nothing, as the position is now known to be below a size_t.
  const size_t at = static_cast<size_t>(position);
  const size_t n = std::min(dst.size(), bytes.size() - at);
  if (n > 0) std::memcpy(dst.data(), bytes.data() + at, n);
  position += n;
  return n;
}

}  // namespace

Result<size_t> MemoryStream::read(std::span<uint8_t> dst) {
  return read_from(bytes_, position_, dst);
}

Result<void> MemoryStream::seek(uint64_t position) {
  position_ = position;
  return {};
}

Result<void> MemoryStream::write(std::span<const uint8_t> src) {
  if (src.empty()) return {};
  // Subtracting instead of adding keeps a huge position from wrapping the sum.
  if (position_ > bytes_.max_size() - src.size())
    return unexpected(Error::alloc_capacity_overflow());
  const size_t at = static_cast<size_t>(position_);
  // Writing 4 bytes at 10 into 6 bytes resizes to 14 and leaves zeros in 6 to 9.
  if (at + src.size() > bytes_.size()) bytes_.resize(at + src.size());
  std::memcpy(bytes_.data() + at, src.data(), src.size());
  position_ += src.size();
  return {};
}

Result<void> MemoryStream::truncate(uint64_t length) {
  if (length > bytes_.max_size()) return unexpected(Error::alloc_capacity_overflow());
  bytes_.resize(static_cast<size_t>(length));
  return {};
}

Result<void> MemoryStream::reserve(uint64_t length) {
  if (length <= bytes_.size()) return {};
  return truncate(length);
}

Result<size_t> SpanStream::read(std::span<uint8_t> dst) {
  return read_from(bytes_, position_, dst);
}

Result<void> SpanStream::seek(uint64_t position) {
  position_ = position;
  return {};
}

}  // namespace tagsmith::engine
