// Telling whether a write of a file overlapped a read of it, so that the read
// can be made again instead of giving a mix of the old and the new content.
// Reads never wait for writers: a write in place changes the bytes under a
// reader (a replacement does not: a reader keeps the file it opened).
//
// A write of this process is seen exactly (InPlaceWriteMark's table). A write
// of another process is seen by its mark's lock, when it runs as the read
// starts or ends, and otherwise, having run entirely within the read, by the
// file's length and times (FileVersion): exactly where the file system keeps
// the times finely enough (a time read is then never given again to a later
// change), and by the lock alone where it does not.
#pragma once

#include <optional>

#include "engine/io/file_identity.h"
#include "engine/io/write_lock.h"

namespace tagsmith::engine {

class ReadWatch {
 public:
  // Notes the state of the file open as `fd` before a read.
  static ReadWatch start(int fd);
  // The same from the version that a look at the file (fstat) gave just
  // before, which saves the look.
  static ReadWatch start(int fd, const FileVersion& version);

  enum class Overlap {
    kNone,
    // A write in place marked as such (of this process or another) ran
    // during the read.
    kMarkedWrite,
    // Only the file's length or times changed: a marked write that ran
    // entirely within the read, or a write by another program. Also when the
    // state could not be read.
    kChange,
  };
  // What wrote the file since start().
  Overlap overlap(int fd) const;

 private:
  std::optional<FileVersion> version_;
  InPlaceMarks marks_;
  bool writing_ = false;
};

}  // namespace tagsmith::engine
