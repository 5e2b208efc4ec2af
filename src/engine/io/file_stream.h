// A ByteStream over an open file descriptor. Reads and writes use pread and
// pwrite at a position the stream keeps itself, so each costs one system call
// and no seek.
//
// The stream keeps a few small read-ahead windows and the file's size: parsers
// read many small headers (a probe, a tag header, chunk headers, the trailing
// tags), and each would otherwise cost a system call. A read goes back and
// forth between a few places (the start, behind a leading tag, the end), so
// each keeps its own window while the stream lives. Large reads go straight
// to their destination, after what a window already holds of them, and fill
// a window with the bytes behind them in the same system call: a parser
// that read a tag or a box whole looks at what follows next.
// A prefetch (byte_stream.h) reads the range ahead into memory the stream
// holds until read_shared takes it, so that a look behind it first (a probe
// behind a leading tag) costs no read of its own.
// A read-write stream keeps both current through its own writes, truncations
// and reservations, so one stream serves both the parse and the write of a
// file. The file is not expected to change through any other handle meanwhile.
//
// Only regular files (and, for reading, directories, whose reads fail) are
// opened: a FIFO, device or socket is refused at the open with ENXIO, so that
// nothing waits for a writer that never comes or reads an endless device.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/io/file_identity.h"
#include "engine/io/scratch_buffer.h"

namespace tagsmith::engine {

class FileStream final : public ByteStream {
 public:
  // Opens for reading only: no write, append, create or truncate.
  static Result<FileStream> open_read(std::string_view path);
  // Opens for reading and writing, without creating or truncating.
  static Result<FileStream> open_read_write(std::string_view path);
  // A stream over a descriptor the caller opened for reading and writing
  // (a new file); the stream closes it.
  static FileStream adopt_read_write(int fd) noexcept { return FileStream(fd, true); }

  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() override;

  Result<size_t> read(std::span<uint8_t> dst) override;
  Result<void> seek(uint64_t position) override;
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override;
  Result<SharedBytes> read_shared(uint64_t n) override;
  void prefetch(uint64_t length) override;
  Result<void> write(std::span<const uint8_t> src) override;
  Result<void> truncate(uint64_t length) override;
  // Allocates the space from the current end to `length` (posix_fallocate),
  // so that a growing write cannot run out of space half-way.
  Result<void> reserve(uint64_t length) override;

  // The descriptor, for the calls a stream does not make (locks, attributes).
  int native_handle() const noexcept { return fd_; }

  // The file's version as the open saw it (a stream that was adopted has
  // none: all zero), so that a read watch needs no look of its own.
  const FileVersion& opened_version() const noexcept { return opened_; }
  // Takes the size the open saw for the file's, which saves a look at the
  // file at the first read. Only for a read whose caller tells afterwards
  // whether the file changed meanwhile (read_watch.h): a writer waiting for
  // its turn must see the size after the turn's writes, not before.
  void use_size_at_open() noexcept { known_size_ = opened_.size; }

 private:
  FileStream(int fd, bool writable) : fd_(fd), writable_(writable) {}
  static Result<FileStream> open(std::string_view path, bool writable);

  // The file's bytes from `start`, as last read or written by this stream.
  struct Window {
    uint8_t* bytes = nullptr;  // kReadAhead bytes of scratch_, from the first fill
    uint64_t start = 0;
    size_t length = 0;
    uint64_t last_used = 0;  // for choosing the window to refill

    bool holds(uint64_t position) const noexcept {
      return position >= start && position - start < length;
    }
  };

  // The window that holds the position, if any.
  Window* window_at(uint64_t position) noexcept;
  // Copies what `window` holds from the position on into `dst`, advances.
  size_t copy_from(Window& window, std::span<uint8_t> dst) noexcept;
  // Serves `dst` from a read-ahead window, refilling the least recently used
  // one first when none holds the position; false when the read is better
  // made directly.
  Result<bool> read_through_window(std::span<uint8_t> dst, size_t& copied);
  Result<size_t> read_direct(std::span<uint8_t> dst);
  // Reads dst (at least kReadAhead bytes) from the position: what a window
  // holds of its start is copied, the rest read with, in the same call, the
  // bytes behind it into the least recently used window.
  Result<size_t> read_large(std::span<uint8_t> dst);
  // The windows' memory, taken at the first use.
  void ensure_windows();
  // The prefetched bytes from the position on, empty unless it holds them.
  std::span<const uint8_t> held_from_position() const noexcept;
  // Brings the windows and the size up to date after `src` was written at `at`.
  void note_written(uint64_t at, std::span<const uint8_t> src) noexcept;
  // After a failed change the file's state is not known: read it afresh.
  void forget_cached() noexcept;

  static constexpr size_t kWindows = 3;
  // Small headers are read through a window; reads at least this long go
  // straight to the destination.
  static constexpr size_t kReadAhead = 16 * 1024;
  // What a large read takes of the bytes behind it (the headers that follow
  // a tag or a box, the frame-sync window behind a leading tag), and the
  // least a window near the end holds (the trailing tags' footers).
  static constexpr size_t kReadBehind = 4 * 1024;

  int fd_ = -1;
  bool writable_ = false;
  FileVersion opened_;
  uint64_t position_ = 0;
  std::optional<uint64_t> known_size_;  // as last read or made by this stream
  std::array<Window, kWindows> windows_;
  // The windows' memory: the thread's, kept for its next stream.
  ScratchBuffer scratch_;
  uint64_t uses_ = 0;
  // The bytes of the last prefetch, from held_start_, until taken whole.
  SharedBytes held_;
  uint64_t held_start_ = 0;
};

// Reads a whole file: opens it read-only, reserves its reported size, reads
// to the end (growing past the reported size if the file is longer), closes.
Result<std::vector<uint8_t>> read_whole_file(std::string_view path);

// Creates or truncates the file (mode 0666 less the umask) and writes all the
// bytes, repeating interrupted writes.
Result<void> write_whole_file(std::string_view path, std::span<const uint8_t> bytes);

}  // namespace tagsmith::engine
