// Writing a plan's new content out to another stream: the plain result for
// random plans, a source shorter than the plan fails, and which plans move
// kept bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "edit/random_edit.h"
#include "engine/edit/apply_to_stream.h"
#include "engine/io/memory_stream.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// Copies a MemoryStream's content through a plan into an empty one and compares the outcome with
// reference_result, which erases and inserts in a copy. A source one byte short must give an
// error. plan_moves_kept_bytes needs no stream and is checked on a table of plans over 100 bytes.
TEST(ApplyPlanToStream, RandomPlansGiveThePlainResult) {
  std::mt19937_64 rng(20270103);
  for (int i = 0; i < 2000; ++i) {
    const RandomEdit edit = random_edit(rng);
    MemoryStream source(edit.content);
    MemoryStream out;
    // No chunk size is passed, so the default one applies. A failed apply ends the test, while
    // wrong bytes are reported and the loop goes on.
    ASSERT_TRUE(apply_plan_to_stream(source, edit.plan, out)) << i;
    EXPECT_EQ(out.bytes(), reference_result(edit.content, edit.plan)) << i;
  }
}

TEST(ApplyPlanToStream, ASourceShorterThanThePlanFails) {
  std::vector<uint8_t> content(3000, 7);
  // The plan keeps bytes 10 to 2999, so the one byte cut off below is one the copy needs.
  const EditPlan plan{3000, {{{0, 10}, std::vector<uint8_t>(20, 1)}}};
  content.resize(2999);  // the file shrank after the plan was made
  MemoryStream source(content);
  MemoryStream out;
  auto written = apply_plan_to_stream(source, plan, out);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "failed to fill whole buffer");
}

TEST(PlanMovesKeptBytes, OnlyALengthChangeBeforeAKeptByteMovesIt) {
  const auto bytes = [](size_t n) { return std::vector<uint8_t>(n, 1); };
  // In the two grow-and-shrink cases the first splice adds 2 and the second takes 2 away; only
  // bytes kept between them, 10 to 19 in the second case, move.
  const struct {
    const char* name;
    EditPlan plan;
    bool moves;
  } cases[] = {
      {"no splice", {100, {}}, false},
      {"same size at the start", {100, {{{0, 10}, bytes(10)}}}, false},
      {"grows at the start", {100, {{{0, 10}, bytes(11)}}}, true},
      {"shrinks in the middle", {100, {{{40, 10}, bytes(2)}}}, true},
      {"grows and shrinks back before the next kept run",
       {100, {{{0, 10}, bytes(12)}, {{10, 10}, bytes(8)}}},
       false},
      {"grows, shrinks back after a kept run",
       {100, {{{0, 10}, bytes(12)}, {{20, 10}, bytes(8)}}},
       true},
      {"appended at the end", {100, {{{100, 0}, bytes(50)}}}, false},
      {"trailing tag removed", {100, {{{80, 20}, {}}}}, false},
      {"trailing tag grows", {100, {{{80, 20}, bytes(40)}}}, false},
      {"inserted before the last byte", {100, {{{99, 0}, bytes(1)}}}, true},
      {"whole content replaced", {100, {{{0, 100}, bytes(30)}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(plan_moves_kept_bytes(c.plan), c.moves) << c.name;
}

}  // namespace
}  // namespace tagsmith::engine
