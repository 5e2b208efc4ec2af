/*
 * Passes bodies that return and bodies that throw to run_guarded and checks which alternative of
 * the outcome is filled: index 0 holds the value, index 1 a text.
 */
#include "runtime/guarded_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace tagsmith::runtime {
namespace {

struct AbnormalEnd {
  const char* name;
  std::function<int()> body;
  std::string expected_text;
};

TEST(RunGuarded, GivesTheValueOfABodyThatEndsNormally) {
  auto outcome = run_guarded([] { return std::string("tags"); });
  ASSERT_EQ(outcome.index(), 0u);
  EXPECT_EQ(std::get<0>(outcome), "tags");
}

TEST(RunGuarded, TurnsEveryAbnormalEndIntoItsFixedText) {
  // Only InternalFault keeps its own message; "composed text 42" must not come through. The
  // lambdas spell out their int result because a body that just throws would deduce void, which
  // does not fit the std::function.
  const AbnormalEnd cases[] = {
      {"internal fault", []() -> int { throw InternalFault("Release channel invariant broken"); },
       "Release channel invariant broken"},
      {"standard exception", []() -> int { throw std::runtime_error("composed text 42"); },
       "Panic in async function"},
      {"allocation failure", []() -> int { throw std::bad_alloc(); }, "Panic in async function"},
      {"non-exception value", []() -> int { throw 7; }, "Panic in async function"},
  };
  for (const auto& end : cases) {
    auto outcome = run_guarded(end.body);
    ASSERT_EQ(outcome.index(), 1u) << end.name;
    EXPECT_EQ(std::string(std::get<1>(outcome)), end.expected_text) << end.name;
  }
}

TEST(RunGuarded, RunsTheBodyExactlyOnceWhateverItsEnd) {
  int runs = 0;
  // One throwing and one returning body make two runs; a retry after the exception would make
  // three.
  static_cast<void>(run_guarded([&]() -> int {
    ++runs;
    throw std::logic_error("once");
  }));
  static_cast<void>(run_guarded([&] { return ++runs; }));
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace tagsmith::runtime
