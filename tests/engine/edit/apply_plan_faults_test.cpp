// Any one failing call of an in-place edit leaves the old content byte for
// byte and reports that call's error; an edit that completes leaves the new
// content. Calls failing from some point on give the error without a crash.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "edit/random_edit.h"
#include "edit/read_back.h"
#include "edit/sample_edits.h"
#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "support/failing_stream.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

struct DryRun {
  uint64_t calls = 0;
  uint64_t first_change = 0;
};

DryRun dry_run(const std::vector<uint8_t>& content, const EditPlan& plan, size_t chunk) {
  MemoryStream inner(content);
  FailingStream stream(inner);
  auto applied = apply_plan_in_place(stream, plan, chunk);
  EXPECT_TRUE(applied);
  EXPECT_EQ(inner.bytes(), reference_result(content, plan));
  return {stream.calls(), stream.first_change()};
}

// Fails each call alone, then each call and every one after it, over memory.
void check_every_failure_over_memory(const std::vector<uint8_t>& content, const EditPlan& plan,
                                     size_t chunk) {
  const DryRun dry = dry_run(content, plan, chunk);
  for (const FaultMode& mode : kFaultModes) {
    SCOPED_TRACE(mode.name);
    const std::string error = Error::os(mode.error_number).text();
    for (uint64_t n = 1; n <= dry.calls; ++n) {
      for (const bool and_after : {false, true}) {
        SCOPED_TRACE("call " + std::to_string(n) + (and_after ? " and after" : " alone"));
        MemoryStream inner(content);
        FailingStream stream(inner);
        stream.fail_with(mode.error_number);
        stream.fail_partway(mode.partway);
        stream.fail_call(n, and_after);
        auto applied = apply_plan_in_place(stream, plan, chunk);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().text(), error);
        // When the undoing fails too nothing is promised, unless nothing had
        // changed yet (a part-way failure of the first change changes bytes).
        const bool nothing_changed =
            n < dry.first_change || (n == dry.first_change && !mode.partway);
        if (!and_after || nothing_changed) {
          ASSERT_EQ(inner.bytes(), content);
        }
      }
    }
  }
}

TEST(ApplyPlanFaults, EveryFailingCallOfTheSampleEditsLeavesTheOldBytes) {
  for (const SampleEdit& edit : sample_edits()) {
    SCOPED_TRACE(edit.name);
    check_every_failure_over_memory(edit.content, edit.plan, edit.chunk);
  }
}

TEST(ApplyPlanFaults, EveryFailingCallOfRandomEditsLeavesTheOldBytes) {
  std::mt19937_64 rng(99);
  int checked = 0;
  while (checked < 600) {
    const RandomEdit edit = random_edit(rng);
    const size_t chunk = random_chunk(rng);
    // Every call is failed in turn, so the edits are kept to a few hundred.
    if (dry_run(edit.content, edit.plan, chunk).calls > 300) continue;
    SCOPED_TRACE("random edit " + std::to_string(checked));
    check_every_failure_over_memory(edit.content, edit.plan, chunk);
    ++checked;
  }
}

// Over a real file the failures reach a FileStream whose window and size must
// stay right through the undoing: the same stream reads the old bytes back.
TEST(ApplyPlanFaults, EveryFailingCallOverAFileLeavesTheOldBytes) {
  const TempFile file("faults.bin");
  for (const SampleEdit& edit : sample_edits()) {
    SCOPED_TRACE(edit.name);
    const DryRun dry = dry_run(edit.content, edit.plan, edit.chunk);
    for (const FaultMode& mode : kFaultModes) {
      SCOPED_TRACE(mode.name);
      for (uint64_t n = 1; n <= dry.calls + 1; ++n) {
        SCOPED_TRACE("call " + std::to_string(n));
        ASSERT_TRUE(write_whole_file(file.path(), edit.content));
        auto inner = FileStream::open_read_write(file.path());
        ASSERT_TRUE(inner);
        ASSERT_EQ(read_back_in_small_reads(*inner), edit.content);
        FailingStream stream(*inner);
        stream.fail_with(mode.error_number);
        stream.fail_partway(mode.partway);
        stream.fail_call(n);
        auto applied = apply_plan_in_place(stream, edit.plan, edit.chunk);
        const std::vector<uint8_t> expected =
            n > dry.calls ? reference_result(edit.content, edit.plan) : edit.content;
        EXPECT_EQ(bool(applied), n > dry.calls);
        ASSERT_EQ(read_back_in_small_reads(*inner), expected);
        auto stored = read_whole_file(file.path());
        ASSERT_TRUE(stored);
        ASSERT_EQ(*stored, expected);
      }
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
