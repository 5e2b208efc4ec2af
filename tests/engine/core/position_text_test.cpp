/*
 * Checks how a position such as 3/12 is split into number and total, and joined again.
 */
#include "engine/generic/position_text.h"

#include <gtest/gtest.h>

namespace tagsmith::engine {
namespace {

TEST(PositionText, SplitsAtTheFirstSlash) {
  struct Case {
    std::string_view text;
    PositionTrim trim;
    PositionText expected;
  };
  // Only the first slash splits, so 1/2/3 leaves 2/3 as the total. A slash with nothing after it
  // gives an empty total, while no slash gives none.
  const Case cases[] = {
      {"3/12", PositionTrim::WhiteSpace, {"3", "12"}},
      {"3", PositionTrim::WhiteSpace, {"3", std::nullopt}},
      {"/12", PositionTrim::WhiteSpace, {"", "12"}},
      {" 7 / 9 ", PositionTrim::WhiteSpace, {"7", "9"}},
      {" 7 / 9 ", PositionTrim::None, {" 7 ", " 9 "}},
      {"1/2/3", PositionTrim::None, {"1", "2/3"}},
      {"3/", PositionTrim::None, {"3", ""}},
      {"", PositionTrim::None, {"", std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_position_text(c.text, c.trim), c.expected) << c.text;
  }
}

TEST(PositionText, JoinsTheStoredForm) {
  EXPECT_EQ(join_position_text("3", "12"), "3/12");
  EXPECT_EQ(join_position_text("3", std::nullopt), "3");
  EXPECT_EQ(join_position_text(std::nullopt, "12"), "/12");
  EXPECT_EQ(join_position_text(std::nullopt, std::nullopt), std::nullopt);
}

TEST(PositionText, JoinThenSplitGivesTheParts) {
  for (const PositionText& parts :
       {PositionText{"3", "12"}, PositionText{"", "12"}, PositionText{"3", std::nullopt}}) {
    // Splitting reports a missing number as an empty string, but joining takes nullopt for it; an
    // empty string has to be converted first.
    const std::optional<std::string> number =
        parts.number.empty() ? std::nullopt : std::optional(parts.number);
    // Joining gives nullopt only when both parts are missing, which none of these cases has.
    EXPECT_EQ(split_position_text(*join_position_text(number, parts.total), PositionTrim::None),
              parts);
  }
}

}  // namespace
}  // namespace tagsmith::engine
