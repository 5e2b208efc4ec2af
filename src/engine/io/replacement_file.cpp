#include "engine/io/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/falloc.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

#include "engine/io/file_attributes.h"
#include "engine/io/quiet_directories.h"
#include "engine/io/replacement_name.h"

namespace tagsmith::engine {
namespace {

#ifdef O_PATH
constexpr int kDirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A directory the process may not change, or a file system without room.
bool cannot_create_here(int error_number) noexcept {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
         error_number == ENOSPC || error_number == EDQUOT;
}

bool no_room(int error_number) noexcept {
  return error_number == ENOSPC || error_number == EDQUOT;
}

// The refusals of a rename over the target that leave writing in place
// possible: a sticky directory, a file mounted on its own, a read-only view.
bool rename_refused(int error_number) noexcept {
  return error_number == EACCES || error_number == EPERM || error_number == EBUSY ||
         error_number == EROFS;
}

std::atomic<uint64_t> next_counter{0};

int open_directory(const std::string& path) noexcept {
  for (;;) {
    const int fd = ::open(path.c_str(), kDirectoryHandle);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Syncs the directory's entries; refused by some file systems (FUSE storage
// among them), which is no failure.
void sync_directory(int dir_fd) noexcept {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

// An fdatasync that a file system without it (EINVAL, ENOTSUP) does not fail.
Result<void> flush(int fd) {
  while (::fdatasync(fd) != 0) {
    const int failure = errno;
    if (failure == EINTR) continue;
    if (failure == EINVAL || failure == ENOTSUP || failure == EOPNOTSUPP || failure == ENOSYS) {
      return {};
    }
    return unexpected(Error::os(failure));
  }
  return {};
}

// Sets the space for the new content aside while the file stays empty (the
// content is then written into an empty file, which extends it within the
// space already set aside): 0, or the error number. Where the file system
// cannot allocate ahead, its free space is compared instead.
int set_aside(int fd, uint64_t length) noexcept {
  if (length == 0) return 0;
  if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) return errno;
  struct statvfs space {};
  if (::fstatvfs(fd, &space) != 0) return 0;  // unknown: the write shows it
  const uint64_t free_bytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  return space.f_frsize > 0 && free_bytes < length ? ENOSPC : 0;
}

}  // namespace

Result<std::string> resolved_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return unexpected(Error::io(kNulInPath));
  const std::string native(path);
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(native.c_str(), nullptr), &::free);
  if (!resolved) return unexpected(Error::os(errno));
  return std::string(resolved.get());
}

void remove_replacement_leftovers(std::string_view target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == target.size()) return;
  const std::string directory(slash == 0 ? std::string_view("/") : target.substr(0, slash));
  // A directory listed without a replacement file, unchanged since, holds
  // none still (quiet_directories.h). Its stat tells that without opening
  // it; a listing notes the look of the directory it opened.
  struct stat info {};
  if (::stat(directory.c_str(), &info) == 0 && known_without_replacements(info)) return;
  const int dir_fd = open_directory(directory);
  if (dir_fd < 0) return;
  timespec now{};
  const bool known = ::fstat(dir_fd, &info) == 0 && ::clock_gettime(CLOCK_REALTIME, &now) == 0;
  if (!known || !known_without_replacements(info)) {
    if (remove_leftovers(dir_fd, target.substr(slash + 1)) && known) {
      note_without_replacements(dir_fd, info, now);
    }
  }
  ::close(dir_fd);
}

Result<std::optional<ReplacementFile>> ReplacementFile::create(std::string_view target,
                                                               int original_fd, uint64_t length) {
  struct stat original {};
  if (::fstat(original_fd, &original) != 0) return unexpected(Error::os(errno));
  // A replacement would leave the other names with the old content.
  if (original.st_nlink > 1) return std::optional<ReplacementFile>();
  const size_t slash = target.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == target.size()) {
    return unexpected(Error::os(EINVAL));
  }
  const std::string directory(slash == 0 ? std::string_view("/") : target.substr(0, slash));
  std::string target_name(target.substr(slash + 1));
  const int dir_fd = open_directory(directory);
  if (dir_fd < 0) {
    if (cannot_create_here(errno)) return std::optional<ReplacementFile>();
    return unexpected(Error::os(errno));
  }
  // A name taken already (a process of this pid before) is passed over.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = replacement_name(target_name, ::getpid(), next_counter++);
    const int fd =
        ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int failure = errno;
      if (failure == EEXIST || failure == EINTR) continue;
      ::close(dir_fd);
      if (cannot_create_here(failure)) return std::optional<ReplacementFile>();
      return unexpected(Error::os(failure));
    }
    // From here on the file is removed again, whatever happens.
    ReplacementFile file(dir_fd, std::move(target_name), std::move(name),
                         FileStream::adopt_read_write(fd), original_fd, original);
    if (const int failure = set_aside(fd, length); failure != 0) {
      if (no_room(failure)) return std::optional<ReplacementFile>();
      return unexpected(Error::os(failure));
    }
    return std::optional<ReplacementFile>(std::move(file));
  }
  ::close(dir_fd);
  return unexpected(Error::os(EEXIST));
}

ReplacementFile::ReplacementFile(int dir_fd, std::string target_name, std::string name,
                                 FileStream stream, int original_fd,
                                 const struct stat& original) noexcept
    : dir_fd_(dir_fd),
      target_name_(std::move(target_name)),
      name_(std::move(name)),
      stream_(std::move(stream)),
      original_fd_(original_fd),
      original_(original) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : dir_fd_(std::exchange(other.dir_fd_, -1)),
      target_name_(std::move(other.target_name_)),
      name_(std::move(other.name_)),
      stream_(std::move(other.stream_)),
      original_fd_(other.original_fd_),
      original_(other.original_),
      done_(std::exchange(other.done_, true)) {}

ReplacementFile::~ReplacementFile() {
  remove();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void ReplacementFile::remove() noexcept {
  if (done_) return;
  done_ = true;
  ::unlinkat(dir_fd_, name_.c_str(), 0);
}

Result<bool> ReplacementFile::commit() {
  copy_file_attributes(original_fd_, original_, stream_.native_handle());
  if (auto flushed = flush(stream_.native_handle()); !flushed)
    return unexpected(std::move(flushed).error());
  while (::renameat(dir_fd_, name_.c_str(), dir_fd_, target_name_.c_str()) != 0) {
    const int failure = errno;
    if (failure == EINTR) continue;
    if (rename_refused(failure)) {
      remove();
      return false;
    }
    return unexpected(Error::os(failure));
  }
  done_ = true;
  sync_directory(dir_fd_);
  return true;
}

}  // namespace tagsmith::engine
