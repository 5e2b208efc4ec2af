/*
 * Memory travels by ownership: the constructor moves the block out of the slot, reserve() may swap
 * it for a larger one, and give_back() moves whichever block is held then back in.
 */
#include "engine/io/scratch_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tagsmith::engine {

ScratchBuffer::ScratchBuffer(ScratchSlot& slot) noexcept {
  // With slot_ left null, give_back() does nothing and the first reserve() allocates.
  if (slot.lent) return;
  slot.lent = true;
  slot_ = &slot;
  lender_ = std::this_thread::get_id();
  bytes_ = std::move(slot.bytes);
  capacity_ = std::exchange(slot.capacity, 0);
}

ScratchBuffer::ScratchBuffer(ScratchBuffer&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)),
      lender_(other.lender_),
      bytes_(std::move(other.bytes_)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ScratchBuffer& ScratchBuffer::operator=(ScratchBuffer&& other) noexcept {
  if (this != &other) {
    // Must run before slot_ is overwritten, or the old slot would stay marked lent.
    give_back();
    slot_ = std::exchange(other.slot_, nullptr);
    lender_ = other.lender_;
    bytes_ = std::move(other.bytes_);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ScratchBuffer::~ScratchBuffer() {
  give_back();
}

void ScratchBuffer::reserve(size_t size, size_t keep) {
  if (size <= capacity_) return;
  // Grown by at least half, so that a buffer grown step by step is copied
  // a few times only.
  const size_t grown = std::max(size, capacity_ + capacity_ / 2);
  // Allocated before any member changes, so a throw leaves the buffer as it was.
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(grown);
  keep = std::min(keep, capacity_);
  if (keep > 0) std::memcpy(bigger.get(), bytes_.get(), keep);
  bytes_ = std::move(bigger);
  capacity_ = grown;
}

void ScratchBuffer::give_back() noexcept {
  if (slot_ == nullptr) return;
  if (lender_ != std::this_thread::get_id()) {
    slot_ = nullptr;  // another thread's slot is not touched
    return;
  }
  // A larger block is freed by the reset below, and the slot stays empty, as lending left it.
  if (capacity_ <= kMaxKept) {
    slot_->bytes = std::move(bytes_);
    slot_->capacity = capacity_;
  }
  slot_->lent = false;
  slot_ = nullptr;
  bytes_.reset();
  capacity_ = 0;
}

}  // namespace tagsmith::engine
