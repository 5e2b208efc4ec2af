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

// The identity of an open descriptor's file (fstat).
Result<FileIdentity> identity_of_descriptor(int fd);
// The identity of the file a path names now, following symbolic links (stat).
Result<FileIdentity> identity_of_path(std::string_view path);

}  // namespace tagsmith::engine
