// Memory for a temporary of one read (a read-ahead window), kept by the
// thread from one read to the next. A worker that read a file and freed its
// temporaries would hand them back to the C library, which gives large free
// memory back to the system (each time a page-table change that every
// processor has to hear of) and faults it in again at the next read; a
// scratch buffer instead stays with its thread, up to a bounded size.
//
// Each kind of temporary has its own slot per thread (a thread_local
// ScratchSlot). A buffer lends the slot's memory while it lives; a second
// buffer of the same slot on the thread, alive at the same time, has memory
// of its own. The content of new memory is not set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace tagsmith::engine {

struct ScratchSlot {
  std::unique_ptr<uint8_t[]> bytes;
  size_t capacity = 0;
  bool lent = false;
};

class ScratchBuffer {
 public:
  // Memory above this is not kept for the next read.
  static constexpr size_t kMaxKept = size_t{1} << 20;

  ScratchBuffer() noexcept = default;  // no slot: memory of its own
  // Lends the slot's memory, when it is not lent already. The slot must be
  // this thread's (thread_local). A buffer destroyed on another thread lets
  // its memory go, and the slot stays lent.
  explicit ScratchBuffer(ScratchSlot& slot) noexcept;
  ScratchBuffer(ScratchBuffer&& other) noexcept;
  ScratchBuffer& operator=(ScratchBuffer&& other) noexcept;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  ~ScratchBuffer();

  uint8_t* data() const noexcept { return bytes_.get(); }
  size_t capacity() const noexcept { return capacity_; }
  // At least `size` bytes, the first `keep` of them (at most the capacity)
  // unchanged. Throws std::bad_alloc when the memory cannot be had.
  void reserve(size_t size, size_t keep = 0);

 private:
  void give_back() noexcept;

  ScratchSlot* slot_ = nullptr;  // the slot lent from, if any
  std::thread::id lender_;       // the thread whose slot it is
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

}  // namespace tagsmith::engine
