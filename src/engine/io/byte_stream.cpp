/*
 * The defaults a back-end inherits: reading into shared memory and relative seeks are built on the
 * virtual read, seek, size and position, while writing and truncating fail with EBADF until
 * overridden.
 */
#include "engine/io/byte_stream.h"

#include <cerrno>
#include <limits>

#include "engine/io/block_pool.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<SharedBytes> ByteStream::read_shared(uint64_t n) {
  auto left = remaining_bytes(*this);
  if (!left) return unexpected(std::move(left).error());
  if (n > *left) return unexpected(Error::size_mismatch());
  if (n == 0) return SharedBytes();
  // Where size_t is narrower than 64 bits, the cast below would cut n short.
  if (n > SIZE_MAX) return unexpected(Error::too_much_data());
  FillableBytes bytes(static_cast<size_t>(n));
  if (auto read = read_exact(*this, bytes.span()); !read)
    return unexpected(std::move(read).error());
  return std::move(bytes).share();
}

void ByteStream::prefetch(uint64_t) {}

Result<void> ByteStream::write(std::span<const uint8_t>) {
  return unexpected(Error::os(EBADF));
}

Result<void> ByteStream::truncate(uint64_t) {
  return unexpected(Error::os(EBADF));
}

Result<void> ByteStream::reserve(uint64_t length) {
  auto current = size();
  if (!current) return unexpected(std::move(current).error());
  // Going on with a shorter length would make truncate cut the data.
  if (length <= *current) return {};
  return truncate(length);
}

Result<void> ByteStream::seek_relative(int64_t delta) {
  const uint64_t here = position();
  if (delta < 0) {
    // Negated as unsigned, since the magnitude of INT64_MIN, 2^63, does not fit in int64_t.
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(delta);
    if (back > here) return unexpected(Error::io(kNegativeSeek));
    return seek(here - back);
  }
  const auto forward = static_cast<uint64_t>(delta);
  // Compared with the room left, because here + forward itself could wrap to a small position.
  if (forward > std::numeric_limits<uint64_t>::max() - here) {
    return unexpected(Error::io(kNegativeSeek));
  }
  return seek(here + forward);
}

}  // namespace tagsmith::engine
