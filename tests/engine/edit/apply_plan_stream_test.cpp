// Applying a plan into a new stream, from the first byte to the last: the
// same bytes as the other ways, read and written in bounded chunks, and no
// result at all (never a short one) when the source is not the content the
// plan was made for or a call fails. And which plans move kept bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "edit/random_edit.h"
#include "edit/sample_edits.h"
#include "edit/shrinking_stream.h"
#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "support/failing_stream.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Call = FailingStream::Call;

// Applies plans with apply_plan_to_stream and holds the output against apply_plan_to_bytes and
// reference_result, then checks plan_moves_kept_bytes against a table and a byte-by-byte count.
// The streams are mostly MemoryStreams, wrapped in a FailingStream where a test needs the calls,
// read sizes and write positions recorded or one call made to fail; the random plans run over
// files on disk. The generators have fixed seeds, so a failing case can be run again by its
// number.
TEST(ApplyPlanToStream, GivesTheBytesOfTheOtherWaysThroughBoundedChunks) {
  std::vector<SampleEdit> edits = sample_edits();
  std::mt19937_64 rng(11);
  const std::vector<uint8_t> content = random_bytes(rng, 3000);
  edits.push_back({"no splices", content, EditPlan{content.size(), {}}, 256});
  edits.push_back({"empty content, empty plan", {}, EditPlan{}, 256});
  // No kept byte lies before the first splice or after the last: the kept run is the 2980 bytes
  // from 10 to 2989.
  edits.push_back({"replaced at the start and the end, same length", content,
                   EditPlan{content.size(), {splice(0, 10, 10), splice(2990, 10, 10)}}, 100});
  for (const SampleEdit& edit : edits) {
    SCOPED_TRACE(edit.name);
    auto bytes = apply_plan_to_bytes(edit.content, edit.plan);
    ASSERT_TRUE(bytes) << bytes.error().text();
    MemoryStream inner_source(edit.content);
    FailingStream source(inner_source);
    MemoryStream inner_out;
    FailingStream out(inner_out);
    auto applied = apply_plan_to_stream(source, edit.plan, out, edit.chunk);
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(inner_out.bytes(), *bytes);
    EXPECT_EQ(inner_source.bytes(), edit.content) << "the source is only read";
    EXPECT_EQ(source.calls(Call::Write) + source.calls(Call::Truncate), 0u);
    EXPECT_LE(source.largest_read(), edit.chunk);
    // A valid plan's ranges lie inside the source and do not overlap, so the subtraction cannot
    // wrap. Replacing 100 of 3000 bytes leaves 2900 to read; an insertion has length 0 and takes
    // nothing off.
    uint64_t kept = edit.plan.source_size;
    for (const Splice& s : edit.plan.splices) kept -= s.range.length;
    EXPECT_EQ(source.bytes_read(), kept) << "each kept byte is read once, no replaced one";
    // Sequential: one seek to the start, then writes at rising positions.
    EXPECT_LE(out.calls(Call::Seek), 1u);
    const std::vector<uint64_t>& writes = out.write_positions();
    EXPECT_TRUE(std::is_sorted(writes.begin(), writes.end()));
    // is_sorted lets equal neighbours pass. Together the two checks demand strictly rising
    // positions, so no write starts where an earlier one did.
    EXPECT_EQ(std::adjacent_find(writes.begin(), writes.end()), writes.end());
  }
}

TEST(ApplyPlanToStream, RandomPlansOverAFileGiveThePlainResult) {
  const TempFile source_file("stream-source.bin");
  const TempFile out_file("stream-out.bin");
  std::mt19937_64 rng(99);
  for (int i = 0; i < 300; ++i) {
    const RandomEdit edit = random_edit(rng);
    // Raises the chunks of 1, 2, 3 and 16 bytes to 61: at one read per chunk, 5000 kept bytes then
    // take 82 file reads, not 5000.
    const size_t chunk = std::max<size_t>(random_chunk(rng), 61);
    SCOPED_TRACE("case " + std::to_string(i) + ", chunk " + std::to_string(chunk));
    ASSERT_TRUE(write_whole_file(source_file.path(), edit.content));
    // All 300 cases share this path, and an output that is not empty is refused, so what the
    // previous case wrote has to go first.
    ASSERT_TRUE(write_whole_file(out_file.path(), {}));
    auto source = FileStream::open_read(source_file.path());
    auto out = FileStream::open_read_write(out_file.path());
    ASSERT_TRUE(source && out);
    auto applied = apply_plan_to_stream(*source, edit.plan, *out, chunk);
    ASSERT_TRUE(applied) << applied.error().text();
    // Read through the path while `out` is still open: the bytes must have reached the file when
    // the apply returns, not when the stream is closed.
    auto written = read_whole_file(out_file.path());
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, reference_result(edit.content, edit.plan));
  }
}

TEST(ApplyPlanToStream, FailsInsteadOfGivingAShortResult) {
  std::mt19937_64 rng(5);
  const std::vector<uint8_t> content = random_bytes(rng, 1000);
  const EditPlan plan{content.size(), {splice(0, 10, 30), splice(500, 0, 7)}};
  {
    SCOPED_TRACE("a source shorter than the plan's");
    MemoryStream source(std::vector<uint8_t>(content.begin(), content.end() - 1));
    MemoryStream out;
    auto applied = apply_plan_to_stream(source, plan, out);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().text(), "an edit plan is for other data");
    EXPECT_TRUE(out.bytes().empty()) << "refused before anything is written";
  }
  {
    SCOPED_TRACE("a source that shrinks during the copy");
    ShrinkingStream source(content, 600, ShrinkingStream::Size::AsBefore);
    MemoryStream out;
    // The kept run from 10 to 499 takes at least eight reads of 64 bytes. Only the failure is
    // checked, not what `out` holds by then.
    EXPECT_FALSE(apply_plan_to_stream(source, plan, out, 64));
  }
  {
    SCOPED_TRACE("an output that is not empty");
    MemoryStream source(content);
    MemoryStream out(std::vector<uint8_t>(3, 1));
    auto applied = apply_plan_to_stream(source, plan, out);
    ASSERT_FALSE(applied);
    EXPECT_EQ(out.bytes(), std::vector<uint8_t>(3, 1));
  }
  {
    SCOPED_TRACE("a plan out of order");
    MemoryStream source(content);
    MemoryStream out;
    // Both ranges fit the source and keep their length, so the order alone is what gets this plan
    // refused.
    const EditPlan unsorted{content.size(), {splice(500, 1, 1), splice(0, 1, 1)}};
    EXPECT_FALSE(apply_plan_to_stream(source, unsorted, out));
    EXPECT_TRUE(out.bytes().empty());
  }
  // Every call of the source and of the output, failing in turn, fails the
  // apply; the source is never changed.
  MemoryStream counted_source(content);
  FailingStream counting_source(counted_source);
  MemoryStream counted_out;
  FailingStream counting_out(counted_out);
  ASSERT_TRUE(apply_plan_to_stream(counting_source, plan, counting_out, 128));
  for (const bool on_source : {true, false}) {
    const uint64_t calls = on_source ? counting_source.calls() : counting_out.calls();
    // With a count of zero the loop below would run no case and still pass.
    ASSERT_GT(calls, 3u);
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(on_source ? "source" : "output") + " call " + std::to_string(n) +
                   " failing");
      // Each round needs fresh streams: bytes left in the output by the round before would get the
      // apply refused for that reason, and the failing call would go untested.
      MemoryStream inner_source(content);
      FailingStream source(inner_source);
      MemoryStream inner_out;
      FailingStream out(inner_out);
      (on_source ? source : out).fail_call(n);
      EXPECT_FALSE(apply_plan_to_stream(source, plan, out, 128));
      EXPECT_EQ(inner_source.bytes(), content);
    }
  }
}

TEST(PlanMovesKeptBytes, OnlyALengthChangeWithKeptBytesBehindItMoves) {
  struct Case {
    std::string name;
    uint64_t source_size;
    std::vector<Splice> splices;
    bool moves;
  };
  // What counts is the sum of the length changes so far when a kept byte follows. With {0, 10 to
  // 20} and {50, 20 to 10} the sum is +10 over bytes 10 to 49, which move, and 0 from byte 70 on.
  // When the two splices touch, the sum is back at 0 before the next kept byte, so nothing moves.
  const std::vector<Case> cases{
      {"no splices", 100, {}, false},
      {"empty content gains bytes", 0, {splice(0, 0, 5)}, false},
      {"same-length replacements", 100, {splice(0, 10, 10), splice(50, 50, 50)}, false},
      {"appended at the end", 100, {splice(100, 0, 20)}, false},
      {"the end cut", 100, {splice(80, 20, 0)}, false},
      {"the last bytes replaced by more", 100, {splice(90, 10, 30)}, false},
      {"a same-length patch, then the end replaced by fewer",
       100,
       {splice(4, 4, 4), splice(60, 40, 1)},
       false},
      {"everything deleted", 100, {splice(0, 100, 0)}, false},
      {"inserted at the start", 100, {splice(0, 0, 1)}, true},
      {"the start grows by one byte", 100, {splice(0, 10, 11)}, true},
      {"the start shrinks", 100, {splice(0, 10, 2)}, true},
      {"a deletion in the middle", 100, {splice(40, 10, 0)}, true},
      {"growth and shrinkage that cancel out, with bytes kept between",
       100,
       {splice(0, 10, 20), splice(50, 20, 10)},
       true},
      {"growth and shrinkage that cancel out, touching",
       100,
       {splice(0, 10, 20), splice(10, 20, 10)},
       false},
      {"a length change, then a same-length splice up to the end",
       100,
       {splice(0, 10, 12), splice(10, 90, 90)},
       false},
      {"a length change before kept bytes and an appended tail",
       100,
       {splice(20, 4, 8), splice(100, 0, 3)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditPlan plan{c.source_size, c.splices};
    ASSERT_TRUE(check_plan(plan));
    EXPECT_EQ(plan_moves_kept_bytes(plan), c.moves);
  }
}

TEST(PlanMovesKeptBytes, AgreesWithWhereEachKeptByteLands) {
  // A kept byte moves when the bytes before it in the new content are not
  // as many as in the old one: counted here splice by splice, byte by byte.
  std::mt19937_64 rng(123);
  for (int i = 0; i < 2000; ++i) {
    const RandomEdit edit = random_edit(rng);
    bool moves = false;
    uint64_t old_position = 0;
    uint64_t new_position = 0;
    for (const Splice& s : edit.plan.splices) {
      // Walks the kept run before this splice. After 10 bytes replaced by 12, the run starts at
      // old position 10 and new position 12, so its first byte counts as moved.
      for (; old_position < s.range.offset; ++old_position, ++new_position) {
        moves = moves || old_position != new_position;
      }
      // Replaced bytes are stepped over without a comparison, as they have no place in the new
      // content. For an insertion the end equals the offset, so only the new position advances.
      old_position = s.range.end();
      new_position += s.bytes.size();
    }
    // The kept bytes behind the last splice. If that splice reaches the end of the source the loop
    // does not run, so a length change there moves nothing.
    for (; old_position < edit.plan.source_size; ++old_position, ++new_position) {
      moves = moves || old_position != new_position;
    }
    ASSERT_EQ(plan_moves_kept_bytes(edit.plan), moves) << "case " << i;
  }
}

}  // namespace
}  // namespace tagsmith::engine
