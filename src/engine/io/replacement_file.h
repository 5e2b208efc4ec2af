// A new file that takes the place of an existing one in a single rename, so
// that a kill or a power cut leaves the old file or the new one.
//
// It is made in the target's directory (the rename cannot cross file systems)
// under a short name of its own (replacement_name.h), exclusively and with
// mode 0600, with the new length set aside before anything is written. The
// commit flushes its data (fdatasync), gives it the target's owner, group,
// permission bits and extended attributes, renames it over the target, and
// syncs the directory, so that the rename itself survives a power cut. Until
// the commit succeeds the file is removed again whatever happens.
//
// Where no replacement can be made (the target has several hard links, which
// a replacement would split; the directory is not writable; there is no room
// for a second copy; the rename is refused), the caller is told so and writes
// in place instead.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/io/file_stream.h"

namespace tagsmith::engine {

// The path with every symbolic link resolved (realpath): the file a write
// replaces is the link's target, and the link stays a link.
Result<std::string> resolved_path(std::string_view path);

// Removes what killed writes of `target` (a resolved path) left beside it
// (see remove_leftovers in replacement_name.h); the caller holds the target's
// write lock. Every write of the file calls it, in place or not.
void remove_replacement_leftovers(std::string_view target);

class ReplacementFile {
 public:
  // A replacement for `target` (a resolved path), the file open as
  // `original_fd`, with `length` bytes set aside; none when a replacement
  // cannot be made here (see above). Other failures are errors.
  static Result<std::optional<ReplacementFile>> create(std::string_view target, int original_fd,
                                                       uint64_t length);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the file unless it was committed.
  ~ReplacementFile();

  // The new file, for writing the new content from its start.
  ByteStream& stream() noexcept { return stream_; }
  // The name the file has until the commit (for the tests).
  const std::string& name() const noexcept { return name_; }

  // Flushes, copies the attributes, renames over the target and syncs the
  // directory. False when the rename is refused (the file is removed and the
  // target unchanged): the caller writes in place. A refused directory sync
  // is no failure: the rename has happened.
  Result<bool> commit();

 private:
  ReplacementFile(int dir_fd, std::string target_name, std::string name, FileStream stream,
                  int original_fd, const struct stat& original) noexcept;
  void remove() noexcept;

  int dir_fd_ = -1;
  std::string target_name_;
  std::string name_;
  FileStream stream_;
  int original_fd_ = -1;
  struct stat original_ {};
  bool done_ = false;  // committed or removed
};

}  // namespace tagsmith::engine
