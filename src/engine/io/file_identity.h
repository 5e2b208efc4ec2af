// What names one file on the system whatever path leads to it: its device
// and inode numbers.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "engine/error.h"

namespace tagsmith::engine {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity identity_of(const struct stat& info) noexcept {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A file's identity and the marks every change of its content moves: its
// length and its change and modification times. Two equal versions taken
// before and after a read tell that nothing was written meanwhile, where the
// file system keeps the times finely enough (Linux does from 6.13 on; before,
// two changes within one clock tick may share a time).
struct FileVersion {
  FileIdentity identity;
  uint64_t size = 0;
  int64_t change_seconds = 0;
  int64_t change_nanoseconds = 0;
  int64_t modify_seconds = 0;
  int64_t modify_nanoseconds = 0;

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version that a file's status (from stat or fstat) tells.
FileVersion version_of(const struct stat& info) noexcept;
Result<FileVersion> version_of_descriptor(int fd);

// The identity of an open descriptor's file (fstat).
Result<FileIdentity> identity_of_descriptor(int fd);
// The identity of the file a path names now, following symbolic links (stat).
Result<FileIdentity> identity_of_path(std::string_view path);
// The version of that file (the same stat).
Result<FileVersion> version_of_path(std::string_view path);

}  // namespace tagsmith::engine
