#include "engine/io/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "engine/io/block_pool.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

// The path must not hold a NUL: as a C string it would silently name a
// shorter path.
Result<std::string> c_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return unexpected(Error::io(kNulInPath));
  return std::string(path);
}

Result<int> open_fd(std::string_view path, int flags, mode_t mode = 0) {
  auto native = c_path(path);
  if (!native) return unexpected(std::move(native).error());
  for (;;) {
    const int fd = ::open(native->c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) return unexpected(Error::os(errno));
  }
}

void close_fd(int fd) noexcept {
  if (fd >= 0) ::close(fd);
}

// Writes everything at the current offset of fd (or at `offset` with pwrite).
Result<void> write_all(int fd, std::span<const uint8_t> src, const uint64_t* offset) {
  uint64_t at = offset ? *offset : 0;
  while (!src.empty()) {
    const ssize_t n = offset ? ::pwrite(fd, src.data(), src.size(), static_cast<off_t>(at))
                             : ::write(fd, src.data(), src.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(Error::os(errno));
    }
    if (n == 0) return unexpected(Error::io(kWriteZero));
    src = src.subspan(static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return {};
}

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// Writes zero bytes over [offset, offset + length), which allocates their
// blocks as posix_fallocate would.
Result<void> write_zeros(int fd, uint64_t offset, uint64_t length) {
  static constexpr std::array<uint8_t, 64 * 1024> kZeros{};
  while (length > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, kZeros.size()));
    if (auto written = write_all(fd, std::span(kZeros).first(n), &offset); !written) {
      return written;
    }
    offset += n;
    length -= n;
  }
  return {};
}

// Allocates [offset, offset + length) of the file, extending it. Where the
// file system cannot allocate without writing (and the C library does not
// make up for it, as glibc does), zeros are written instead.
Result<void> allocate(int fd, uint64_t offset, uint64_t length) {
  int failure = 0;
  do {
    failure = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (failure == EINTR);
  if (failure == EOPNOTSUPP || failure == ENOSYS) return write_zeros(fd, offset, length);
  if (failure != 0) return unexpected(Error::os(failure));
  return {};
}

ScratchSlot& window_slot() {
  thread_local ScratchSlot slot;
  return slot;
}

}  // namespace

// Opened without blocking (a FIFO without a writer would wait for one), then
// checked: anything but a regular file or a directory is refused with the
// error the system gives for opening a socket. O_NONBLOCK changes nothing for
// the reads of a regular file or a directory, so a read-only descriptor keeps
// it; a writable one blocks again afterwards, as regular files do anyway.
Result<FileStream> FileStream::open(std::string_view path, bool writable) {
  auto fd = open_fd(path, (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY);
  if (!fd) return unexpected(std::move(fd).error());
  FileStream stream(*fd, writable);
  struct stat info {};
  if (::fstat(*fd, &info) != 0) return unexpected(Error::os(errno));
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return unexpected(Error::os(ENXIO));
  stream.opened_ = version_of(info);
  if (!writable) return stream;
  const int flags = ::fcntl(*fd, F_GETFL);
  if (flags < 0 || ::fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return unexpected(Error::os(errno));
  }
  return stream;
}

Result<FileStream> FileStream::open_read(std::string_view path) {
  return open(path, false);
}

Result<FileStream> FileStream::open_read_write(std::string_view path) {
  return open(path, true);
}

FileStream::FileStream(FileStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(other.writable_),
      opened_(other.opened_),
      position_(other.position_),
      known_size_(other.known_size_),
      windows_(other.windows_),
      scratch_(std::move(other.scratch_)),
      uses_(other.uses_),
      held_(std::move(other.held_)),
      held_start_(other.held_start_) {
  other.forget_cached();
}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    close_fd(fd_);
    fd_ = std::exchange(other.fd_, -1);
    writable_ = other.writable_;
    opened_ = other.opened_;
    position_ = other.position_;
    known_size_ = other.known_size_;
    windows_ = other.windows_;
    scratch_ = std::move(other.scratch_);
    uses_ = other.uses_;
    held_ = std::move(other.held_);
    held_start_ = other.held_start_;
    other.forget_cached();
  }
  return *this;
}

FileStream::~FileStream() {
  close_fd(fd_);
}

Result<size_t> FileStream::read(std::span<uint8_t> dst) {
  if (dst.empty()) return size_t{0};
  if (position_ > kMaxOffset) return size_t{0};
  if (const auto held = held_from_position(); !held.empty()) {
    const size_t count = std::min(dst.size(), held.size());
    std::memcpy(dst.data(), held.data(), count);
    position_ += count;
    return count;
  }
  if (dst.size() < kReadAhead) {
    size_t copied = 0;
    auto served = read_through_window(dst, copied);
    if (!served) return unexpected(std::move(served).error());
    if (*served) return copied;
    return read_direct(dst);
  }
  return read_large(dst);
}

std::span<const uint8_t> FileStream::held_from_position() const noexcept {
  if (held_.empty() || position_ < held_start_ || position_ - held_start_ >= held_.size()) {
    return {};
  }
  return held_.span().subspan(static_cast<size_t>(position_ - held_start_));
}

// A whole tag or box: one read straight into the memory it is kept in.
Result<SharedBytes> FileStream::read_shared(uint64_t n) {
  if (const auto held = held_from_position(); !held.empty() && n <= held.size()) {
    SharedBytes bytes = held_.part(held.first(static_cast<size_t>(n)));
    position_ += n;
    if (held.size() == n) held_ = SharedBytes();  // taken to its end: the stream needs it no more
    return bytes;
  }
  return ByteStream::read_shared(n);
}

// Only a range worth a read of its own, and one the file holds: the read
// that follows reports any other case itself.
void FileStream::prefetch(uint64_t length) {
  if (length < kReadAhead || length > SIZE_MAX || position_ > kMaxOffset) return;
  if (held_from_position().size() >= length) return;
  auto left = remaining_bytes(*this);
  if (!left || length > *left) return;
  held_ = SharedBytes();
  const uint64_t start = position_;
  FillableBytes bytes(static_cast<size_t>(length));
  auto got = read_large(bytes.span());
  position_ = start;
  if (!got || *got != length) return;
  held_ = std::move(bytes).share();
  held_start_ = start;
}

FileStream::Window* FileStream::window_at(uint64_t position) noexcept {
  for (Window& window : windows_) {
    if (window.holds(position)) return &window;
  }
  return nullptr;
}

size_t FileStream::copy_from(Window& window, std::span<uint8_t> dst) noexcept {
  const size_t offset = static_cast<size_t>(position_ - window.start);
  const size_t count = std::min(dst.size(), window.length - offset);
  std::memcpy(dst.data(), window.bytes + offset, count);
  position_ += count;
  window.last_used = ++uses_;
  return count;
}

Result<size_t> FileStream::read_direct(std::span<uint8_t> dst) {
  for (;;) {
    const ssize_t n = ::pread(fd_, dst.data(), dst.size(), static_cast<off_t>(position_));
    if (n >= 0) {
      position_ += static_cast<uint64_t>(n);
      return static_cast<size_t>(n);
    }
    if (errno != EINTR) return unexpected(Error::os(errno));
  }
}

Result<size_t> FileStream::read_large(std::span<uint8_t> dst) {
  size_t copied = 0;
  if (Window* window = window_at(position_)) copied = copy_from(*window, dst);
  const std::span<uint8_t> rest = dst.subspan(copied);
  if (rest.empty()) return copied;
  auto total = size();
  if (!total) return unexpected(std::move(total).error());
  const uint64_t end = position_ + rest.size();
  if (end >= *total) {
    // Nothing behind the read: one plain read.
    auto direct = read_direct(rest);
    if (!direct) {
      if (copied > 0) return copied;  // the failure shows again at the next read
      return unexpected(std::move(direct).error());
    }
    return copied + *direct;
  }
  ensure_windows();
  Window& behind =
      *std::min_element(windows_.begin(), windows_.end(),
                        [](const Window& a, const Window& b) { return a.last_used < b.last_used; });
  behind.length = 0;
  const size_t behind_wanted = static_cast<size_t>(std::min<uint64_t>(kReadBehind, *total - end));
  std::array<iovec, 2> parts{{{rest.data(), rest.size()}, {behind.bytes, behind_wanted}}};
  for (;;) {
    const ssize_t n =
        ::preadv(fd_, parts.data(), static_cast<int>(parts.size()), static_cast<off_t>(position_));
    if (n >= 0) {
      const auto got = static_cast<size_t>(n);
      if (got <= rest.size()) {
        position_ += got;
        return copied + got;
      }
      position_ = end;
      behind.start = end;
      behind.length = got - rest.size();
      behind.last_used = ++uses_;
      return copied + rest.size();
    }
    if (errno != EINTR) {
      if (copied > 0) return copied;
      return unexpected(Error::os(errno));
    }
  }
}

void FileStream::ensure_windows() {
  if (scratch_.capacity() >= kWindows * kReadAhead) return;
  scratch_ = ScratchBuffer(window_slot());
  scratch_.reserve(kWindows * kReadAhead);
  for (size_t i = 0; i < kWindows; ++i) windows_[i].bytes = scratch_.data() + i * kReadAhead;
}

Result<bool> FileStream::read_through_window(std::span<uint8_t> dst, size_t& copied) {
  Window* window = window_at(position_);
  if (window == nullptr) {
    auto total = size();
    if (!total) return unexpected(std::move(total).error());
    if (position_ >= *total) return false;  // at or past the end: nothing to cache
    // A read near the end usually goes on backwards (trailing tags are found
    // from the end), so the window then ends at the end of the file, and
    // holds no more than the small tags there need.
    uint64_t start = position_;
    if (*total - position_ < kReadAhead) {
      start = std::min(position_, *total > kReadBehind ? *total - kReadBehind : 0);
    }
    window = &*std::min_element(
        windows_.begin(), windows_.end(),
        [](const Window& a, const Window& b) { return a.last_used < b.last_used; });
    ensure_windows();
    window->length = 0;
    const uint64_t saved = position_;
    position_ = start;
    auto filled = read_direct({window->bytes, kReadAhead});
    position_ = saved;
    if (!filled) return unexpected(std::move(filled).error());
    window->start = start;
    window->length = *filled;
    if (!window->holds(position_)) return false;
  }
  copied = copy_from(*window, dst);
  return true;
}

Result<void> FileStream::seek(uint64_t position) {
  position_ = position;
  return {};
}

Result<uint64_t> FileStream::size() {
  if (known_size_) return *known_size_;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return unexpected(Error::os(errno));
  known_size_ = static_cast<uint64_t>(info.st_size);
  return *known_size_;
}

Result<void> FileStream::write(std::span<const uint8_t> src) {
  if (!writable_) return unexpected(Error::os(EBADF));
  if (src.empty()) return {};
  if (auto written = write_all(fd_, src, &position_); !written) {
    forget_cached();  // a part of src may have reached the file
    return written;
  }
  note_written(position_, src);
  position_ += src.size();
  return {};
}

void FileStream::note_written(uint64_t at, std::span<const uint8_t> src) noexcept {
  const uint64_t end = at + src.size();
  held_ = SharedBytes();  // read-only memory: a read takes the file's bytes afresh
  for (Window& window : windows_) {
    const uint64_t window_end = window.start + window.length;
    if (at < window_end && end > window.start) {
      const uint64_t from = std::max(at, window.start);
      const uint64_t to = std::min(end, window_end);
      std::memcpy(window.bytes + (from - window.start), src.data() + (from - at),
                  static_cast<size_t>(to - from));
    }
  }
  if (known_size_ && end > *known_size_) known_size_ = end;
}

void FileStream::forget_cached() noexcept {
  known_size_.reset();
  held_ = SharedBytes();
  for (Window& window : windows_) window.length = 0;
}

Result<void> FileStream::truncate(uint64_t length) {
  if (!writable_) return unexpected(Error::os(EBADF));
  if (length > kMaxOffset) return unexpected(Error::os(EFBIG));
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) {
      const int failure = errno;
      forget_cached();
      return unexpected(Error::os(failure));
    }
  }
  known_size_ = length;
  held_ = SharedBytes();
  for (Window& window : windows_) {
    if (window.start + window.length > length) {
      window.length = length > window.start ? static_cast<size_t>(length - window.start) : 0;
    }
  }
  return {};
}

Result<void> FileStream::reserve(uint64_t length) {
  auto current = size();
  if (!current) return unexpected(std::move(current).error());
  if (length <= *current) return {};
  if (!writable_) return unexpected(Error::os(EBADF));
  if (length > kMaxOffset) return unexpected(Error::os(EFBIG));
  if (auto allocated = allocate(fd_, *current, length - *current); !allocated) {
    forget_cached();  // the file may have been extended in part
    return allocated;
  }
  known_size_ = length;
  return {};
}

Result<std::vector<uint8_t>> read_whole_file(std::string_view path) {
  auto opened = FileStream::open_read(path);
  if (!opened) return unexpected(std::move(opened).error());
  FileStream& file = *opened;
  // One byte more than the reported size, so that a file of exactly that
  // size is read to its end without growing the vector.
  size_t initial = 8192;
  if (auto reported = file.size(); reported && *reported < (uint64_t{1} << 40)) {
    initial = static_cast<size_t>(*reported) + 1;
  }
  std::vector<uint8_t> bytes(initial);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    auto n = file.read(std::span<uint8_t>(bytes).subspan(filled));
    if (!n) return unexpected(std::move(n).error());
    if (*n == 0) break;
    filled += *n;
  }
  bytes.resize(filled);
  return bytes;
}

Result<void> write_whole_file(std::string_view path, std::span<const uint8_t> bytes) {
  auto fd = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd) return unexpected(std::move(fd).error());
  auto written = write_all(*fd, bytes, nullptr);
  // close() may report a deferred write error (for example on network file
  // systems); such a failure means the bytes are not known to be stored.
  const int closed = ::close(*fd);
  if (!written) return written;
  if (closed != 0 && errno != EINTR) return unexpected(Error::os(errno));
  return {};
}

}  // namespace tagsmith::engine
