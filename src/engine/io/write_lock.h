// One writer per file. A write lock holds a file's turn among the writers of
// this process (keyed by device and inode, so another path or a link to the
// same file waits too) and then an advisory lock (flock, exclusive) on a
// descriptor of it, which keeps writers in other processes from interleaving.
// Where the file system refuses flock, the order within the process still
// holds. Readers take no lock and never wait.
//
// The turns are taken in the order asked for. A writer waiting for its turn
// waits on its own thread; the holder needs no other thread to finish, so
// waiting writers delay each other but never deadlock.
#pragma once

#include "engine/error.h"
#include "engine/io/file_identity.h"

namespace tagsmith::engine {

class WriteLock {
 public:
  // Waits for the turn of the file open as `fd`, then for flock(LOCK_EX) on
  // it. The descriptor stays open while the lock lives.
  static Result<WriteLock> acquire(int fd);
  // The same for a descriptor whose file's identity the caller has from its
  // open (FileStream::opened_version), which saves the look at it.
  static Result<WriteLock> acquire(int fd, const FileIdentity& identity);

  WriteLock(WriteLock&& other) noexcept;
  WriteLock& operator=(WriteLock&&) = delete;
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  // Releases the advisory lock, then the turn.
  ~WriteLock();

  FileIdentity identity() const noexcept { return identity_; }
  // Whether the file system granted the advisory lock.
  bool advisory() const noexcept { return advisory_; }

 private:
  WriteLock(int fd, FileIdentity identity, bool advisory) noexcept
      : fd_(fd), identity_(identity), advisory_(advisory) {}

  int fd_ = -1;  // -1 once moved from
  FileIdentity identity_;
  bool advisory_ = false;
};

// The writes in place of this process, as a reader sees them: a read that
// saw the same marks for its file before and after it overlapped no such
// write. The marks are kept in a fixed table by a hash of the identity, so
// two files may share them (a read then retries once more than it needed).
struct InPlaceMarks {
  uint64_t begun = 0;
  uint64_t ended = 0;

  bool idle() const noexcept { return begun == ended; }
  friend bool operator==(const InPlaceMarks&, const InPlaceMarks&) = default;
};
InPlaceMarks in_place_marks(const FileIdentity& file) noexcept;

// Marks a write in place of the file while it lives: for the readers of this
// process in the table above, and for those of other processes by a lock on
// one byte far past any data (an open-file-description lock, F_OFD_SETLK),
// which readers test without waiting. Where such locks are refused, other
// processes see the file's times alone.
class InPlaceWriteMark {
 public:
  // `fd` is a descriptor of the file, open while the mark lives.
  InPlaceWriteMark(const FileIdentity& file, int fd) noexcept;
  InPlaceWriteMark(const InPlaceWriteMark&) = delete;
  InPlaceWriteMark& operator=(const InPlaceWriteMark&) = delete;
  ~InPlaceWriteMark();

 private:
  size_t slot_;
  int fd_;
  bool locked_;
};

// Whether a write in place of the file open as `fd` runs now, in any process
// that marks it (false where the lock cannot be tested).
bool in_place_write_running(int fd) noexcept;

// The number of files whose turn is held or waited for in this process (for
// the tests: an unused entry is removed).
size_t write_turns_in_use();

}  // namespace tagsmith::engine
