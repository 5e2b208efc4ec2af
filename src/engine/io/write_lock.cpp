#include "engine/io/write_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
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

}  // namespace

Result<WriteLock> WriteLock::acquire(int fd) {
  auto identity = identity_of_descriptor(fd);
  if (!identity) return unexpected(std::move(identity).error());
  registry().take(*identity);
  bool advisory = true;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int failure = errno;
    if (lock_unsupported(failure)) {
      advisory = false;
      break;
    }
    registry().give_back(*identity);
    return unexpected(Error::os(failure));
  }
  return WriteLock(fd, *identity, advisory);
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
