#include "engine/io/quiet_directories.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tagsmith::engine {
namespace {

// Enough for the folders a library writes into at a time; the oldest goes.
constexpr size_t kMostRemembered = 256;

#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif
#ifndef F2FS_SUPER_MAGIC
#define F2FS_SUPER_MAGIC 0xF2F52010
#endif

struct Quiet {
  dev_t device;
  ino_t inode;
  timespec changed;
};

std::mutex guard;
std::vector<Quiet>& remembered() {
  static auto* list = new std::vector<Quiet>();  // never destroyed: writes may run at exit
  return *list;
}

bool same_time(const timespec& a, const timespec& b) noexcept {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool local_file_system(int dir_fd) noexcept {
  struct statfs about {};
  if (::fstatfs(dir_fd, &about) != 0) return false;
  switch (static_cast<unsigned long>(about.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
  }
}

}  // namespace

bool known_without_replacements(const struct stat& info) {
  const std::lock_guard lock(guard);
  return std::any_of(remembered().begin(), remembered().end(), [&](const Quiet& quiet) {
    return quiet.device == info.st_dev && quiet.inode == info.st_ino &&
           same_time(quiet.changed, info.st_ctim);
  });
}

void note_without_replacements(int dir_fd, const struct stat& info, const timespec& listed_at) {
  // Changed within the last second before the listing: a change after it
  // might show the same time.
  const timespec& changed = info.st_ctim;
  const bool old_enough =
      changed.tv_sec + 1 < listed_at.tv_sec ||
      (changed.tv_sec + 1 == listed_at.tv_sec && changed.tv_nsec < listed_at.tv_nsec);
  if (!old_enough) return;
  if (!local_file_system(dir_fd)) return;
  const std::lock_guard lock(guard);
  std::vector<Quiet>& list = remembered();
  std::erase_if(list, [&](const Quiet& quiet) {
    return quiet.device == info.st_dev && quiet.inode == info.st_ino;
  });
  if (list.size() >= kMostRemembered) list.erase(list.begin());
  list.push_back({info.st_dev, info.st_ino, info.st_ctim});
}

}  // namespace tagsmith::engine
