// Scratch memory a thread keeps from one read to the next: lent to one
// buffer at a time, given back whole, never kept above its bound.
#include "engine/io/scratch_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace tagsmith::engine {
namespace {

TEST(ScratchBuffer, TheNextBufferOfTheThreadGetsTheSameMemory) {
  thread_local ScratchSlot slot;
  const uint8_t* first = nullptr;
  {
    ScratchBuffer buffer(slot);
    buffer.reserve(4096);
    first = buffer.data();
    // The slot's memory is already out with `buffer`, so this second buffer has to find memory
    // elsewhere.
    ScratchBuffer meanwhile(slot);
    meanwhile.reserve(4096);
    EXPECT_NE(meanwhile.data(), first) << "lent once at a time";
  }
  // No reserve() here: pointer and capacity come from the slot at construction, after the scope
  // above gave them back.
  ScratchBuffer again(slot);
  EXPECT_EQ(again.data(), first);
  EXPECT_GE(again.capacity(), 4096u);
}

TEST(ScratchBuffer, GrowingKeepsTheBytesAskedFor) {
  thread_local ScratchSlot slot;
  ScratchBuffer buffer(slot);
  buffer.reserve(16);
  std::memcpy(buffer.data(), "0123456789abcdef", 16);
  // Of the 16 bytes written only the first 10 are asked for, so nothing is checked about the other
  // six.
  buffer.reserve(100000, 10);
  ASSERT_GE(buffer.capacity(), 100000u);
  EXPECT_EQ(std::memcmp(buffer.data(), "0123456789", 10), 0);
}

TEST(ScratchBuffer, LargeMemoryAndMemoryLeftOnAnotherThreadAreNotKept) {
  thread_local ScratchSlot slot;
  {
    ScratchBuffer buffer(slot);
    buffer.reserve(ScratchBuffer::kMaxKept + 1);
  }
  EXPECT_EQ(slot.capacity, 0u);
  EXPECT_FALSE(slot.lent);

  ScratchBuffer moved_away(slot);
  moved_away.reserve(64);
  // The empty buffer assigned here makes the other thread let go of the memory; join() orders that
  // before slot.lent is read.
  std::thread([buffer = std::move(moved_away)]() mutable { buffer = ScratchBuffer(); }).join();
  EXPECT_TRUE(slot.lent) << "left alone by the other thread";
  // The slot is still marked as lent, so this buffer has to manage without it.
  ScratchBuffer own(slot);
  own.reserve(64);
  EXPECT_NE(own.data(), nullptr);
}

}  // namespace
}  // namespace tagsmith::engine
