/*
 * Tables of inputs for three text helpers: the year reader ignores what follows its four digits,
 * the number reader takes the whole text or nothing, and the splitter keeps every piece.
 */
#include <gtest/gtest.h>

#include "util/text_rules.h"

namespace tagsmith {
namespace {

using engine::ItemKey;
using engine::text_item;

// A fifth digit is ignored, so "20215" gives 2021. The bytes C2 A0 are a no-break space in UTF-8
// and count as white space.
TEST(YearFromText, TakesFourLeadingDigitsAfterWhiteSpace) {
  struct Case {
    const char* text;
    std::optional<uint32_t> year;
  };
  const Case cases[] = {
      {"2021-05-03", 2021},
      {"2021", 2021},
      {"   2021", 2021},
      {"\t2021 extra", 2021},
      {"20215", 2021},
      {"0999", 999},
      {"99", {}},
      {"-2021", {}},
      {"abc", {}},
      {"", {}},
      {"202x", {}},
      {"\xC2\xA0"
       "1999",
       1999},
  };
  for (const Case& c : cases) EXPECT_EQ(year_from_text(c.text), c.year) << '"' << c.text << '"';
}

// 4294967295 is the largest 32-bit value; one more is refused, not wrapped to 0.
TEST(NumberFromText, AcceptsOnlyAnUnsigned32BitDecimal) {
  struct Case {
    const char* text;
    std::optional<uint32_t> number;
  };
  const Case cases[] = {
      {"3", 3},
      {"03", 3},
      {"+7", 7},
      {"0", 0},
      {"4294967295", 4294967295u},
      {"4294967296", {}},
      {"", {}},
      {"+", {}},
      {"-1", {}},
      {" 3", {}},
      {"3 ", {}},
      {"3/12", {}},
      {"x", {}},
      {"99999999999999999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(number_from_text(c.text), c.number) << '"' << c.text << '"';
}

// There is one piece more than there are separators, so even an empty text gives one.
TEST(SplitAtCommaSpace, SplitsAtEachSeparatorKeepingEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(split_at_comma_space("A, B, C"), (Pieces{"A", "B", "C"}));
  EXPECT_EQ(split_at_comma_space("A,B"), (Pieces{"A,B"}));
  EXPECT_EQ(split_at_comma_space("A, , B"), (Pieces{"A", "", "B"}));
  EXPECT_EQ(split_at_comma_space(", "), (Pieces{"", ""}));
  EXPECT_EQ(split_at_comma_space(""), (Pieces{""}));
}

}  // namespace
}  // namespace tagsmith
