/*
 * Default write operations, which refuse with EBADF unless a stream overrides them, and relative
 * seeking built on the virtual position() and seek().
 */
#include "engine/io/byte_stream.h"

#include <cerrno>
#include <limits>

namespace tagsmith::engine {

Result<void> ByteStream::write(std::span<const uint8_t>) {
  return unexpected(Error::os(EBADF));
}

Result<void> ByteStream::truncate(uint64_t) {
  return unexpected(Error::os(EBADF));
}

Result<void> ByteStream::reserve(uint64_t length) {
  auto current = size();
  if (!current) return unexpected(std::move(current).error());
  // Succeeds even on a stream that refuses truncate, since nothing has to grow.
  if (length <= *current) return {};
  return truncate(length);
}

Result<void> ByteStream::seek_relative(int64_t delta) {
  const uint64_t here = position();
  if (delta < 0) {
    // Negating as unsigned also handles INT64_MIN, whose magnitude 2^63 does not fit int64_t.
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(delta);
    if (back > here) return unexpected(Error::io(kNegativeSeek));
    return seek(here - back);
  }
  const auto forward = static_cast<uint64_t>(delta);
  // Checked before adding, because the unsigned sum would wrap to a small position.
  if (forward > std::numeric_limits<uint64_t>::max() - here) {
    return unexpected(Error::io(kNegativeSeek));
  }
  return seek(here + forward);
}

}  // namespace tagsmith::engine
