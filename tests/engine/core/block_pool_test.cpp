// Shared bytes and the block pool behind large buffers: slices share memory,
// released blocks serve the next buffer of their size class, the pool stays
// within its bound and gives idle blocks back, and blocks moving between
// threads keep their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/io/block_pool.h"
#include "engine/io/shared_bytes.h"

namespace tagsmith::engine {
namespace {

// A safety net so that a pool that never lets go fails the test instead of
// hanging it; nothing is timed.
constexpr auto kGenerous = std::chrono::seconds(60);

// Large enough to come from the pool.
constexpr size_t kLarge = 3 * kMinPooledSize + 123;

SharedBytes filled(size_t size, uint8_t seed) {
  FillableBytes bytes(size);
  std::iota(bytes.span().begin(), bytes.span().end(), seed);
  return std::move(bytes).share();
}

bool holds_pattern(const SharedBytes& bytes, uint8_t seed) {
  uint8_t expected = seed;
  return std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == expected++; });
}

bool wait_until_pool_is_empty() {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (block_pool_state().cached_blocks > 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(SharedBytes, SlicesAndPartsShareTheMemoryAndCopiesAreOnlyMadeWhereNeeded) {
  const std::vector<uint8_t> source{1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t* source_data = source.data();
  const SharedBytes whole = source;  // a copy of the vector, adopted
  const SharedBytes adopted = std::vector<uint8_t>{9, 9};
  EXPECT_EQ(whole, source);

  const SharedBytes middle = whole.slice(2, 3);
  EXPECT_EQ(middle, (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_EQ(middle.data(), whole.data() + 2);
  EXPECT_EQ(middle.owner(), whole.owner());
  EXPECT_EQ(middle.held_size(), whole.held_size());
  EXPECT_EQ(whole.slice(6, 10), (std::vector<uint8_t>{7, 8}));  // clamped
  EXPECT_TRUE(whole.slice(20, 1).empty());

  // A part inside the bytes is a slice; one outside them is copied.
  const SharedBytes inside = whole.part(whole.span().subspan(5, 2));
  EXPECT_EQ(inside.data(), whole.data() + 5);
  const SharedBytes outside = whole.part(source);
  EXPECT_EQ(outside, source);
  EXPECT_NE(outside.data(), source_data);
  const SharedBytes straddling = middle.part(whole.span().subspan(4, 3));
  EXPECT_EQ(straddling, (std::vector<uint8_t>{5, 6, 7}));
  EXPECT_NE(straddling.owner(), whole.owner());
  EXPECT_NE(adopted.owner(), whole.owner());
}

TEST(SharedBytes, ASmallPartOfLargeMemoryIsCompactedIntoMemoryOfItsOwn) {
  const SharedBytes tag = filled(kLarge, 7);
  const SharedBytes most = tag.slice(0, kLarge / 2);
  EXPECT_EQ(most.compacted().data(), most.data());
  const SharedBytes little = tag.slice(100, kLarge / 8);
  const SharedBytes own = little.compacted();
  EXPECT_NE(own.data(), little.data());
  EXPECT_EQ(own, little);
  EXPECT_LT(own.held_size(), tag.held_size());
}

TEST(BlockPool, CapacitiesAreWholePagesWithinAnEighthOfTheSize) {
  for (size_t size : {size_t{1}, size_t{4096}, kMinPooledSize, kLarge, size_t{100'000},
                      size_t{106'001}, size_t{5'000'000}, size_t{123'456'789}}) {
    const size_t capacity = pooled_capacity(size);
    EXPECT_GE(capacity, size) << size;
    EXPECT_EQ(capacity % 4096, 0u) << size;
    if (size > 64 * 1024) {
      EXPECT_LE(capacity, size + size / 8) << size;
    }
  }
  // Sizes of one class share its blocks.
  EXPECT_EQ(pooled_capacity(100'000), pooled_capacity(106'000));
}

TEST(BlockPool, SmallBuffersComeFromTheHeapAndLargeOnesFromThePool) {
  ASSERT_TRUE(wait_until_pool_is_empty());
  {
    const SharedBytes small = filled(kMinPooledSize - 1, 1);
    EXPECT_EQ(small.held_size(), kMinPooledSize - 1);
  }
  EXPECT_EQ(block_pool_state().cached_blocks, 0u);
  {
    const SharedBytes large = filled(kLarge, 1);
    EXPECT_EQ(large.held_size(), pooled_capacity(kLarge));
    EXPECT_TRUE(holds_pattern(large, 1));
  }
  EXPECT_EQ(block_pool_state().cached_blocks, 1u);
  EXPECT_EQ(block_pool_state().cached_bytes, pooled_capacity(kLarge));
}

TEST(BlockPool, AReleasedBlockServesTheNextBufferOfItsClassOnlyOnceItsLastViewIsGone) {
  SharedBytes first = filled(kLarge, 3);
  const uint8_t* memory = first.data();
  SharedBytes slice = first.slice(10, 20);
  first = SharedBytes();
  {
    // Still viewed by the slice: a new buffer gets other memory.
    const SharedBytes other = filled(kLarge, 4);
    EXPECT_NE(other.data(), memory);
    EXPECT_TRUE(holds_pattern(slice, 13));
  }
  slice = SharedBytes();
  const SharedBytes again = filled(kLarge - 50, 5);
  const SharedBytes next = filled(kLarge, 6);
  EXPECT_TRUE(again.data() == memory || next.data() == memory);
  EXPECT_TRUE(holds_pattern(again, 5));
  EXPECT_TRUE(holds_pattern(next, 6));
}

TEST(BlockPool, KeepsNoMoreThanItsBoundAndGivesIdleBlocksBack) {
  const size_t size = 4 * 1024 * 1024;
  {
    std::vector<SharedBytes> many;
    for (size_t i = 0; i < kMaxCachedBytes / size + 4; ++i) many.push_back(filled(size, 9));
  }
  EXPECT_LE(block_pool_state().cached_bytes, kMaxCachedBytes);
  EXPECT_GT(block_pool_state().cached_blocks, 0u);
  EXPECT_TRUE(wait_until_pool_is_empty());
  EXPECT_EQ(block_pool_state().cached_bytes, 0u);
}

TEST(BlockPool, BlocksFilledOnOneThreadAndReleasedOnAnotherKeepTheirBytes) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::vector<SharedBytes>> handed(kThreads);
  std::vector<std::thread> threads;
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const auto seed = static_cast<uint8_t>(t * 31 + round);
        SharedBytes mine = filled(kLarge + static_cast<size_t>(round % 3) * 40000, seed);
        if (!holds_pattern(mine, seed)) ++bad[t];
        // Every other buffer outlives this thread's loop: another thread
        // lets it go.
        if (round % 2 == 0) handed[(t + 1) % kThreads].push_back(std::move(mine));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(bad[t], 0) << "thread " << t;
    for (size_t i = 0; i < handed[t].size(); ++i) {
      const auto seed = static_cast<uint8_t>(((t + kThreads - 1) % kThreads) * 31 + 2 * i);
      EXPECT_TRUE(holds_pattern(handed[t][i], seed)) << t << " " << i;
    }
  }
  std::thread releaser([&] { handed.clear(); });
  releaser.join();
  EXPECT_LE(block_pool_state().cached_bytes, kMaxCachedBytes);
}

}  // namespace
}  // namespace tagsmith::engine
