#include "engine/io/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <array>
#include <atomic>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace tagsmith::engine {
namespace {

// The turns of one file: tickets handed out in order, and the one served.
struct Turns {
  uint64_t next_ticket = 0;
  uint64_t serving = 0;
  std::condition_variable changed;
};

class TurnRegistry {
 public:
  void take(FileIdentity file) {
    std::unique_lock lock(mutex_);
    Turns& turns = files_[file];  // map nodes stay where they are
    const uint64_t ticket = turns.next_ticket++;
    turns.changed.wait(lock, [&] { return turns.serving == ticket; });
  }

  void give_back(FileIdentity file) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(file);
    if (found == files_.end()) return;
    Turns& turns = found->second;
    ++turns.serving;
    if (turns.serving == turns.next_ticket) {
      files_.erase(found);  // nobody waits
    } else {
      turns.changed.notify_all();
    }
  }

  size_t in_use() {
    std::lock_guard lock(mutex_);
    return files_.size();
  }

 private:
  std::mutex mutex_;
  std::map<FileIdentity, Turns> files_;
};

// Never destroyed: a worker may still write while the process exits.
TurnRegistry& registry() {
  static auto* const instance = new TurnRegistry;
  return *instance;
}

// The refusals of a file system that has no such locks (some network and
// FUSE file systems).
bool lock_unsupported(int error_number) noexcept {
  return error_number == ENOLCK || error_number == EOPNOTSUPP || error_number == ENOTSUP ||
         error_number == EINVAL || error_number == ENOSYS;
}

struct MarkSlot {
  std::atomic<uint64_t> begun{0};
  std::atomic<uint64_t> ended{0};
};

constexpr size_t kMarkSlots = 256;

std::array<MarkSlot, kMarkSlots>& mark_slots() {
  static auto* const slots = new std::array<MarkSlot, kMarkSlots>;
  return *slots;
}

size_t slot_of(const FileIdentity& file) noexcept {
  return static_cast<size_t>((file.inode * 0x9e3779b97f4a7c15ULL) ^ file.device) % kMarkSlots;
}

}  // namespace

InPlaceMarks in_place_marks(const FileIdentity& file) noexcept {
  MarkSlot& slot = mark_slots()[slot_of(file)];
  // The end first: a write that ends between the two loads shows as one
  // still running.
  const uint64_t ended = slot.ended.load(std::memory_order_seq_cst);
  const uint64_t begun = slot.begun.load(std::memory_order_seq_cst);
  return {begun, ended};
}

namespace {

// The byte the mark locks: past any offset a file of ours reaches, and not
// one that other tools lock (they lock from 0 or the whole file).
constexpr off_t kMarkByte = std::numeric_limits<off_t>::max() - 1;

struct flock mark_range(short type) noexcept {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kMarkByte;
  range.l_len = 1;
  return range;
}

}  // namespace

InPlaceWriteMark::InPlaceWriteMark(const FileIdentity& file, int fd) noexcept
    : slot_(slot_of(file)), fd_(fd), locked_(false) {
  mark_slots()[slot_].begun.fetch_add(1, std::memory_order_seq_cst);
#ifdef F_OFD_SETLK
  // Without waiting: the writers of a file take their turns first, so the
  // only lock in the way is another program's over the whole file, and the
  // mark is then left out (other processes see the times alone).
  struct flock range = mark_range(F_WRLCK);
  int result = 0;
  do {
    result = ::fcntl(fd_, F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  locked_ = result == 0;
#endif
}

InPlaceWriteMark::~InPlaceWriteMark() {
#ifdef F_OFD_SETLK
  if (locked_) {
    struct flock range = mark_range(F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &range);
  }
#endif
  mark_slots()[slot_].ended.fetch_add(1, std::memory_order_seq_cst);
}

bool in_place_write_running(int fd) noexcept {
#ifdef F_OFD_GETLK
  struct flock range = mark_range(F_RDLCK);
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return false;
  // Only a mark counts: another program's lock over the whole file is none.
  return range.l_type == F_WRLCK && range.l_start == kMarkByte && range.l_len == 1;
#else
  static_cast<void>(fd);
  return false;
#endif
}

Result<WriteLock> WriteLock::acquire(int fd) {
  auto identity = identity_of_descriptor(fd);
  if (!identity) return unexpected(std::move(identity).error());
  return acquire(fd, *identity);
}

Result<WriteLock> WriteLock::acquire(int fd, const FileIdentity& identity) {
  registry().take(identity);
  bool advisory = true;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int failure = errno;
    if (lock_unsupported(failure)) {
      advisory = false;
      break;
    }
    registry().give_back(identity);
    return unexpected(Error::os(failure));
  }
  return WriteLock(fd, identity, advisory);
}

WriteLock::WriteLock(WriteLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), advisory_(other.advisory_) {}

WriteLock::~WriteLock() {
  if (fd_ < 0) return;
  if (advisory_) ::flock(fd_, LOCK_UN);
  registry().give_back(identity_);
}

size_t write_turns_in_use() {
  return registry().in_use();
}

}  // namespace tagsmith::engine
