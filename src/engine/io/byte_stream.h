// One seekable byte source (and, for the write operations, sink) interface
// with two back-ends: an open file and a vector in memory. Every parser reads
// through it, so the path and buffer forms of an operation share all code.
//
// Seeking before the start is an error; seeking past the end is allowed, and
// reads there give no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/error.h"
#include "engine/io/shared_bytes.h"

namespace tagsmith::engine {

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Reads up to dst.size() bytes at the current position and advances by the
  // number read; 0 means the end of the data.
  virtual Result<size_t> read(std::span<uint8_t> dst) = 0;
  // Moves to an absolute position.
  virtual Result<void> seek(uint64_t position) = 0;
  virtual uint64_t position() const noexcept = 0;
  // The current length of the data.
  virtual Result<uint64_t> size() = 0;

  // Reads exactly n bytes at the position into memory the result keeps alive
  // (block_pool.h: reused memory when large) and advances past them. Fails
  // with the size-mismatch error, allocating nothing, when fewer than n
  // bytes remain before the end, and with "failed to fill whole buffer" when
  // the reads end early. The default reads through read().
  virtual Result<SharedBytes> read_shared(uint64_t n);
  // A hint that the next read at the position takes `length` bytes in one
  // piece (read_shared), before anything else is read: a stream over a file
  // may read them now, together with the bytes behind them, so that a look
  // behind them first costs no read of its own. The default does nothing.
  virtual void prefetch(uint64_t length);

  // The write side. Streams opened for reading only refuse these.
  //
  // Writes all of src at the current position (extending the data when it
  // passes the end) and advances past it, or fails.
  virtual Result<void> write(std::span<const uint8_t> src);
  // Sets the length of the data: cuts it, or extends it with zero bytes.
  virtual Result<void> truncate(uint64_t length);
  // Makes the data at least `length` long, the new bytes zero, with the space
  // for them set aside, so that writes below `length` cannot fail for want of
  // space. A shorter length changes nothing. A failed reservation may have
  // extended the data in part: truncate restores the old length. The default
  // extends through truncate, which reserves nothing beyond the length itself.
  virtual Result<void> reserve(uint64_t length);

  // Moves by a signed distance; a target before the start is an error.
  Result<void> seek_relative(int64_t delta);
};

}  // namespace tagsmith::engine
