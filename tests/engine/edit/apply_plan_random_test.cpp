// Applying random plans to random content: in place over memory and over a
// real file, with chunk sizes from one byte up, and into new bytes, every way
// gives the plain result.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "edit/random_edit.h"
#include "edit/read_back.h"
#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

constexpr int kCases = 3000;

std::string describe(const RandomEdit& edit, size_t chunk) {
  std::string text = "content " + std::to_string(edit.content.size()) + ", chunk " +
                     std::to_string(chunk) + ", splices";
  for (const Splice& splice : edit.plan.splices) {
    text += " [" + std::to_string(splice.range.offset) + "+" + std::to_string(splice.range.length) +
            "->" + std::to_string(splice.bytes.size()) + "]";
  }
  return text;
}

TEST(ApplyPlanRandom, InPlaceOverMemoryAndNewBytesGiveThePlainResult) {
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < kCases; ++i) {
    const RandomEdit edit = random_edit(rng);
    const size_t chunk = random_chunk(rng);
    SCOPED_TRACE(describe(edit, chunk));
    ASSERT_TRUE(check_plan(edit.plan));
    const std::vector<uint8_t> expected = reference_result(edit.content, edit.plan);
    ASSERT_EQ(edit.plan.result_size(), expected.size());

    auto bytes = apply_plan_to_bytes(edit.content, edit.plan);
    ASSERT_TRUE(bytes) << bytes.error().text();
    ASSERT_EQ(*bytes, expected);

    MemoryStream stream(edit.content);
    auto applied = apply_plan_in_place(stream, edit.plan, chunk);
    ASSERT_TRUE(applied) << applied.error().text();
    ASSERT_EQ(stream.bytes(), expected);
  }
}

TEST(ApplyPlanRandom, InPlaceOverAFileGivesThePlainResultThroughTheSameStream) {
  const TempFile file("random-plans.bin");
  std::mt19937_64 rng(7);
  for (int i = 0; i < kCases; ++i) {
    const RandomEdit edit = random_edit(rng);
    // Single-byte chunks over a file would only cost time: memory covers them.
    const size_t chunk = std::max<size_t>(random_chunk(rng), 61);
    SCOPED_TRACE(describe(edit, chunk));
    const std::vector<uint8_t> expected = reference_result(edit.content, edit.plan);
    ASSERT_TRUE(write_whole_file(file.path(), edit.content));

    auto stream = FileStream::open_read_write(file.path());
    ASSERT_TRUE(stream) << stream.error().text();
    // A parse before the edit fills the read-ahead window and learns the size.
    ASSERT_EQ(read_back_in_small_reads(*stream), edit.content);
    auto applied = apply_plan_in_place(*stream, edit.plan, chunk);
    ASSERT_TRUE(applied) << applied.error().text();
    auto size = stream->size();
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, expected.size());
    ASSERT_EQ(read_back_in_small_reads(*stream), expected);

    auto stored = read_whole_file(file.path());
    ASSERT_TRUE(stored);
    ASSERT_EQ(*stored, expected);
  }
}

}  // namespace
}  // namespace tagsmith::engine
