// What applying a plan checks, touches and costs: refused plans write
// nothing, a plan writes only what it must and its new bytes last splice
// first, moves go through a bounded buffer, a file that may not grow keeps its
// old bytes, and the new-bytes form allocates once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "edit/allocation_count.h"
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

TEST(CheckPlan, RefusesUnsortedOverlappingAndOutOfRangePlansBeforeTouchingAnything) {
  struct Case {
    std::string name;
    std::vector<Splice> splices;
    bool valid;
  };
  const uint64_t kMax = ~uint64_t{0};
  const std::vector<Case> cases{
      {"no splices", {}, true},
      {"insertion at the start", {splice(0, 0, 5)}, true},
      {"insertion at the end", {splice(100, 0, 5)}, true},
      {"everything replaced", {splice(0, 100, 5)}, true},
      {"adjacent replacements", {splice(0, 4, 1), splice(4, 4, 9)}, true},
      {"an insertion, then a replacement at its offset", {splice(5, 0, 2), splice(5, 4, 2)}, true},
      {"unsorted", {splice(10, 2, 2), splice(2, 2, 2)}, false},
      {"overlapping", {splice(0, 10, 1), splice(5, 10, 1)}, false},
      {"the same range twice", {splice(5, 5, 1), splice(5, 5, 1)}, false},
      {"two insertions at one offset", {splice(5, 0, 1), splice(5, 0, 1)}, false},
      {"an insertion at the end of a replaced range", {splice(0, 5, 1), splice(5, 0, 1)}, false},
      {"a range past the end", {splice(90, 20, 1)}, false},
      {"an insertion past the end", {splice(101, 0, 1)}, false},
      {"a range whose end overflows", {splice(kMax - 2, 4, 1)}, false},
  };
  const std::vector<uint8_t> content(100, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditPlan plan{100, c.splices};
    EXPECT_EQ(bool(check_plan(plan)), c.valid);
    EXPECT_EQ(bool(apply_plan_to_bytes(content, plan)), c.valid);
    if (c.valid) continue;
    MemoryStream inner(content);
    FailingStream stream(inner);
    auto applied = apply_plan_in_place(stream, plan);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().text(), "an edit plan is out of order");
    EXPECT_EQ(stream.calls(), 0u);
  }
}

TEST(ApplyPlan, APlanForDataOfAnotherLengthIsRefusedBeforeAnythingIsWritten) {
  const std::vector<uint8_t> content(100, 7);
  const EditPlan plan{101, {splice(0, 10, 20)}};
  MemoryStream inner(content);
  FailingStream stream(inner);
  auto applied = apply_plan_in_place(stream, plan);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().text(), "an edit plan is for other data");
  EXPECT_EQ(stream.first_change(), 0u);
  EXPECT_EQ(inner.bytes(), content);
  EXPECT_FALSE(apply_plan_to_bytes(content, plan));
}

TEST(ApplyPlan, WritesOnlyTheNewBytesWhenNothingMoves) {
  struct Case {
    std::string name;
    std::vector<Splice> splices;
  };
  const std::vector<Case> cases{
      {"no splices", {}},
      {"one range rewritten", {splice(10, 100, 100)}},
      {"two ranges rewritten", {splice(0, 4, 4), splice(500, 300, 300)}},
      {"the last bytes rewritten", {splice(900, 100, 100)}},
  };
  std::mt19937_64 rng(1);
  const std::vector<uint8_t> content = random_bytes(rng, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditPlan plan{content.size(), c.splices};
    MemoryStream inner(content);
    FailingStream stream(inner);
    ASSERT_TRUE(apply_plan_in_place(stream, plan));
    EXPECT_EQ(inner.bytes(), reference_result(content, plan));
    uint64_t new_bytes = 0;
    for (const Splice& s : c.splices) new_bytes += s.bytes.size();
    EXPECT_EQ(stream.bytes_written(), new_bytes);
    EXPECT_EQ(stream.calls(Call::Write), c.splices.size());
    EXPECT_EQ(stream.calls(Call::Truncate) + stream.calls(Call::Reserve), 0u);
    if (c.splices.empty()) {
      EXPECT_EQ(stream.calls(), 0u);
    }
  }
}

TEST(ApplyPlan, WritesTheNewBytesAfterEveryMoveAndFromTheLastSpliceToTheFirst) {
  // A grown chunk with its size field at 40 and the container's at 4: the
  // size fields are the last bytes written, the container's last of all.
  for (const SampleEdit& edit : sample_edits()) {
    if (edit.name != "chunk grows, with its size field and the container's") continue;
    MemoryStream inner(edit.content);
    FailingStream stream(inner);
    ASSERT_TRUE(apply_plan_in_place(stream, edit.plan, edit.chunk));
    const std::vector<uint64_t>& writes = stream.write_positions();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(std::vector<uint64_t>(writes.end() - 3, writes.end()),
              (std::vector<uint64_t>{44, 40, 4}));
    return;
  }
  FAIL() << "sample edit missing";
}

TEST(ApplyPlan, MovesThroughABufferOfTheChunkSizeWhateverTheContentLength) {
  std::mt19937_64 rng(2);
  const std::vector<uint8_t> content = random_bytes(rng, 1 << 20);
  const std::vector<std::vector<Splice>> plans{
      {splice(0, 1000, 1200)},
      {splice(0, 1200, 1000)},
      {splice(0, 0, 3000), splice(600000, 10, 0)},
  };
  constexpr size_t kChunk = 4096;
  for (const auto& splices : plans) {
    const EditPlan plan{content.size(), splices};
    MemoryStream inner(content);
    FailingStream stream(inner);
    ASSERT_TRUE(apply_plan_in_place(stream, plan, kChunk));
    EXPECT_EQ(inner.bytes(), reference_result(content, plan));
    EXPECT_LE(stream.largest_read(), kChunk);
    EXPECT_LE(stream.largest_write(), std::max<size_t>(kChunk, 3000));
  }
}

// A plan that patches a few bytes of every page behind a grown header (Ogg
// pages renumbered) moves the data in whole chunks, not page by page.
TEST(ApplyPlan, SameLengthSplicesDoNotCutTheMovesAroundThem) {
  std::mt19937_64 rng(3);
  const std::vector<uint8_t> content = random_bytes(rng, 1 << 20);
  std::vector<Splice> splices{splice(0, 100, 300)};
  for (uint64_t page = 4096; page + 8 < content.size(); page += 4096) {
    splices.push_back(splice(page + 18, 8, 8));
  }
  const EditPlan plan{content.size(), splices};
  constexpr size_t kChunk = 1 << 16;
  MemoryStream inner(content);
  FailingStream stream(inner);
  ASSERT_TRUE(apply_plan_in_place(stream, plan, kChunk));
  EXPECT_EQ(inner.bytes(), reference_result(content, plan));
  // One read per chunk of the moved data and one per splice's old bytes;
  // page by page it would be a read per page and per splice.
  EXPECT_LE(stream.calls(Call::Read), content.size() / kChunk + 1 + splices.size());
}

// The first call of each kind failing, part-way where it can be (a write
// that stores half its bytes, a reservation that extends the file half-way),
// leaves the file as it was, its length included.
TEST(ApplyPlan, TheFirstCallOfEachKindFailingLeavesTheOldFile) {
  const TempFile file("first-call-fails.bin");
  std::mt19937_64 rng(4);
  const std::vector<uint8_t> content = random_bytes(rng, 5000);
  const EditPlan grows{content.size(), {splice(0, 100, 900), splice(4000, 0, 10)}};
  const EditPlan shrinks{content.size(), {splice(0, 900, 100)}};
  struct Case {
    Call kind;
    const EditPlan& plan;
  };
  const std::vector<Case> cases{
      {Call::Size, grows},       {Call::Read, grows},    {Call::Seek, grows},
      {Call::Write, grows},      {Call::Reserve, grows}, {Call::Write, shrinks},
      {Call::Truncate, shrinks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("call kind " + std::to_string(static_cast<size_t>(c.kind)) + ", " +
                 (&c.plan == &grows ? "growing" : "shrinking"));
    ASSERT_TRUE(write_whole_file(file.path(), content));
    auto inner = FileStream::open_read_write(file.path());
    ASSERT_TRUE(inner);
    FailingStream stream(*inner);
    stream.fail_call_of(c.kind, 1);
    stream.fail_with(ENOSPC);
    stream.fail_partway();
    auto applied = apply_plan_in_place(stream, c.plan, 512);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().text(), "No space left on device (os error 28)");
    auto stored = read_whole_file(file.path());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, content);
  }
}

// The file size limit makes the system refuse the reservation itself
// (EFBIG), as a full disk would refuse it with ENOSPC. The limit applies to
// the whole process, so the edit runs in a child.
TEST(ApplyPlan, AFileThatCannotGrowKeepsItsOldLengthAndBytes) {
  const TempFile file("cannot-grow.bin");
  std::mt19937_64 rng(3);
  const std::vector<uint8_t> content = random_bytes(rng, 3000);
  ASSERT_TRUE(write_whole_file(file.path(), content));
  const EditPlan plan{content.size(), {splice(0, 100, 400), splice(2000, 10, 20)}};

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 3100;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto stream = FileStream::open_read_write(file.path());
    if (!stream) ::_exit(3);
    auto applied = apply_plan_in_place(*stream, plan);
    if (applied) ::_exit(2);
    if (applied.error().text() == Error::os(EFBIG).text()) ::_exit(0);
    std::fprintf(stderr, "%s\n", applied.error().text().c_str());
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another error, 2: no error, 3: no stream";
  auto stored = read_whole_file(file.path());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, content);
}

TEST(ApplyPlan, AStreamCutBeforeTheFirstWriteIsRefusedWithNothingWritten) {
  // The old bytes of the replaced ranges are read first; the cut comes
  // right after that read, before anything is written.
  std::mt19937_64 rng(8);
  const std::vector<uint8_t> content = random_bytes(rng, 2000);
  const std::vector<EditPlan> plans{
      {content.size(), {splice(0, 100, 100), splice(500, 4, 4)}},
      {content.size(), {splice(0, 100, 300)}},
      {content.size(), {splice(0, 300, 100)}},
  };
  for (const EditPlan& plan : plans) {
    SCOPED_TRACE("first splice " + std::to_string(plan.splices.front().bytes.size()) + " bytes");
    ShrinkingStream stream(content, 1000, ShrinkingStream::Size::AfterCut);
    auto applied = apply_plan_in_place(stream, plan);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().text(), "an edit plan is for other data");
    EXPECT_EQ(stream.changes(), 0u);
  }
}

TEST(ApplyPlanToBytes, AllocatesOnceExactlyTheResultSize) {
  for (const SampleEdit& edit : sample_edits()) {
    SCOPED_TRACE(edit.name);
    std::vector<size_t> sizes;
    {
      AllocationCount count;
      auto bytes = apply_plan_to_bytes(edit.content, edit.plan);
      sizes = count.sizes();
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, reference_result(edit.content, edit.plan));
    }
    const size_t result = edit.plan.result_size();
    EXPECT_EQ(sizes, result == 0 ? std::vector<size_t>{} : std::vector<size_t>{result});
  }
}

}  // namespace
}  // namespace tagsmith::engine
