// Memory for the large buffers of a read (a tag with its pictures, the copy
// of a picture), taken from the system in blocks that are kept for reuse
// once released.
//
// A read hands its pictures to JavaScript, which frees them in batches when
// it collects garbage. Memory given back to the system after each batch
// would have to be faulted in again, page by page, by the reads that follow;
// a released block instead waits in the pool for the next buffer of its
// size class. The pool is bounded (kMaxCachedBytes) and gives back to the
// system every block that has not been reused for kIdleRelease, so an idle
// process keeps none of it. The pool is process-wide, shared by every thread
// and JavaScript environment, and never destroyed: a block may be released
// by any thread at any time, also during process exit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/io/shared_bytes.h"

namespace tagsmith::engine {

// Buffers at least this large come from the pool; smaller ones from the
// heap, whose own reuse serves them well.
inline constexpr size_t kMinPooledSize = 32 * 1024;
// The most the pool keeps for reuse; blocks released beyond it go back to
// the system at once. It holds what a garbage collection of the host frees
// at once when a process reads covers without pause (the pictures of some
// two hundred reads, see binding/buffer_bytes.cpp).
inline constexpr size_t kMaxCachedBytes = 64 * 1024 * 1024;
// A block not reused for this long goes back to the system.
inline constexpr std::chrono::milliseconds kIdleRelease{500};

// Writable memory of a fixed size, filled first and then shared read-only.
class FillableBytes {
 public:
  // `size` bytes whose content is not set. Throws std::bad_alloc when the
  // memory cannot be had.
  explicit FillableBytes(size_t size);

  std::span<uint8_t> span() noexcept { return {data_, size_}; }
  size_t size() const noexcept { return size_; }

  // The first `length` bytes (at most size()), read-only from now on. The
  // memory stays as long as any SharedBytes views it.
  SharedBytes share(size_t length) &&;
  SharedBytes share() && { return std::move(*this).share(size_); }

 private:
  std::shared_ptr<const void> owner_;
  uint8_t* data_ = nullptr;  // owned by owner_
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// What the pool holds for reuse, for tests and measurements.
struct BlockPoolState {
  size_t cached_blocks = 0;
  size_t cached_bytes = 0;
  // Every block lent out since the process started, reused or new.
  uint64_t lent_blocks = 0;
  uint64_t lent_bytes = 0;
};
BlockPoolState block_pool_state();

// The capacity of the pooled block that serves a buffer of `size` bytes:
// size classes eight to every power of two, whole pages.
size_t pooled_capacity(size_t size) noexcept;

}  // namespace tagsmith::engine
