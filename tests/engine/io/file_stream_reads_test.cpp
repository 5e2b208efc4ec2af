// A file stream's reads give the file's bytes whatever mix of small reads
// (served by read-ahead windows), large reads (which fill a window with the
// bytes behind them in the same system call), shared reads and prefetches a
// parser makes, and a prefetched range is handed over, not read or copied
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/io/block_pool.h"
#include "engine/io/file_stream.h"
#include "engine/io/stream_read.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// The literal offsets in the tests depend on this size: 136384 + 63616 is exactly 200000 and ends
// at the last byte, while 150000 + 60000 runs past the end.
constexpr size_t kFileSize = 200000;

// A linear congruential generator with a fixed seed gives the same bytes in each run. The top byte
// of the state is taken since the low bits repeat after short periods, which could hide a read
// from a wrong offset.
std::vector<uint8_t> numbered_bytes() {
  std::vector<uint8_t> bytes(kFileSize);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// GoogleTest makes a new fixture for each test, so the file is written afresh and the test that
// writes into it leaves nothing to the others.
class FileStreamReads : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(write_whole_file(file_.path(), content_)); }

  // The range must lie within the file: subspan does not check its bounds.
  std::span<const uint8_t> expected(uint64_t offset, size_t length) const {
    return std::span<const uint8_t>(content_).subspan(static_cast<size_t>(offset), length);
  }

  TempFile file_{"file-stream-reads.bin"};
  const std::vector<uint8_t> content_ = numbered_bytes();
};

struct Step {
  enum Kind { kRead, kShared, kPrefetch } kind;
  uint64_t offset;
  size_t length;
};

TEST_F(FileStreamReads, EveryMixOfReadsGivesTheFileBytes) {
  using enum Step::Kind;
  // In the third case the prefetch covers 5000 to 65000: the read of 20 bytes at 64990 takes half
  // of them from behind it, and the shared read at 30000 ends at 80000, 15000 bytes past it.
  const std::vector<std::pair<const char*, std::vector<Step>>> cases{
      {"a tag, the frames behind it, the trailing tags",
       {{kRead, 0, 10}, {kRead, 10, 100000}, {kRead, 100010, 1028}, {kRead, kFileSize - 128, 128}}},
      {"a probe behind a prefetched tag, then the tag",
       {{kRead, 0, 36},
        {kPrefetch, 0, 120000},
        {kRead, 120000, 16},
        {kRead, 0, 10},
        {kShared, 10, 119990},
        {kRead, 120016, 3000}}},
      {"reads inside a prefetched range, a shared read past it",
       {{kPrefetch, 5000, 60000},
        {kRead, 5000, 100},
        {kRead, 64990, 20},
        {kShared, 30000, 50000},
        {kShared, 5000, 60000}}},
      {"large reads back to back, and one to the end",
       {{kRead, 0, 16384}, {kRead, 16384, 50000}, {kRead, 66384, 70000}, {kShared, 136384, 63616}}},
      {"a prefetch of more than the file holds reads nothing",
       {{kPrefetch, 150000, 60000}, {kRead, 150000, 50000}}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    // One stream serves all steps of a case, so what an earlier step left buffered is there for
    // the next; a new case starts with a new stream.
    auto stream = FileStream::open_read(file_.path());
    ASSERT_TRUE(stream);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.offset);
      ASSERT_TRUE(stream->seek(step.offset));
      if (step.kind == kPrefetch) {
        stream->prefetch(step.length);
        EXPECT_EQ(stream->position(), step.offset);
        continue;
      }
      std::vector<uint8_t> got(step.length);
      if (step.kind == kRead) {
        ASSERT_TRUE(read_exact(*stream, got));
      } else {
        auto shared = stream->read_shared(step.length);
        ASSERT_TRUE(shared) << shared.error().text();
        got = shared->to_vector();
      }
      EXPECT_TRUE(std::ranges::equal(got, expected(step.offset, step.length)));
      EXPECT_EQ(stream->position(), step.offset + step.length);
    }
  }
}

TEST_F(FileStreamReads, APrefetchedRangeIsHandedOverInTheMemoryItWasReadInto) {
  auto stream = FileStream::open_read(file_.path());
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->seek(1000));
  const uint64_t lent_before = block_pool_state().lent_blocks;
  stream->prefetch(100000);
  // The prefetched range takes one block of the pool, counted against the number lent before so
  // that blocks already out do not matter.
  EXPECT_EQ(block_pool_state().lent_blocks, lent_before + 1);
  std::vector<uint8_t> behind(16);
  // Offset 101000 is 1000 + 100000, the first byte behind the prefetched range; reading there must
  // not drop the range.
  ASSERT_TRUE(read_exact_at(*stream, 101000, behind));
  ASSERT_TRUE(stream->seek(1000));
  auto shared = stream->read_shared(100000);
  ASSERT_TRUE(shared);
  EXPECT_EQ(block_pool_state().lent_blocks, lent_before + 1) << "no second buffer";
  EXPECT_TRUE(std::ranges::equal(shared->span(), expected(1000, 100000)));
  EXPECT_TRUE(std::ranges::equal(behind, expected(101000, 16)));
}

TEST_F(FileStreamReads, SharedReadsPastTheEndFailWithoutReading) {
  auto stream = FileStream::open_read(file_.path());
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->seek(kFileSize - 100));
  stream->prefetch(1000);
  // Only 100 bytes remain, so 101 is one too many. The failed read must leave the position where
  // it was, and a read of zero bytes still succeeds there.
  auto shared = stream->read_shared(101);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().text(), Error::size_mismatch().text());
  EXPECT_EQ(stream->position(), kFileSize - 100);
  auto empty = stream->read_shared(0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A stream that reads and writes keeps what it reads current: bytes it
// prefetched before its own write are not handed out afterwards.
TEST_F(FileStreamReads, AWriteReplacesPrefetchedBytes) {
  auto stream = FileStream::open_read_write(file_.path());
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->seek(0));
  stream->prefetch(80000);
  const std::vector<uint8_t> changed(300, 0xAB);
  // The changed bytes, 40000 to 40300, lie in the middle of the prefetched range, so the later
  // shared read must give old bytes on both sides of the new ones.
  ASSERT_TRUE(stream->seek(40000));
  ASSERT_TRUE(stream->write(changed));
  ASSERT_TRUE(stream->seek(0));
  auto shared = stream->read_shared(80000);
  ASSERT_TRUE(shared);
  std::vector<uint8_t> want(content_.begin(), content_.begin() + 80000);
  std::copy(changed.begin(), changed.end(), want.begin() + 40000);
  EXPECT_TRUE(std::ranges::equal(shared->span(), want));
}

}  // namespace
}  // namespace tagsmith::engine
