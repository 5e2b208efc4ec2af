// Text fields in the four encodings, delivered as UTF-8, and the splitting of
// NUL-separated values.
#include <gtest/gtest.h>

#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

const Bytes kNul = {0};
// A UTF-16 terminator is a whole zero code unit, so it takes two bytes in either byte order.
const Bytes kNul16 = {0, 0};

// The item texts expected for title values, in order: {"A", ""} gives "TrackTitle=A" and
// "TrackTitle=", so an empty value still counts as an item.
std::vector<std::string> titles(const std::vector<std::string>& values) {
  std::vector<std::string> items;
  for (const std::string& value : values) items.push_back("TrackTitle=" + value);
  return items;
}

TEST(Id3v2Text, EncodingsAndValueSeparators) {
  struct Case {
    const char* name;
    uint8_t encoding;
    Bytes text;
    std::vector<std::string> values;
  };
  // Text with a NUL inside is built with an explicit length, because a std::string made from the
  // literal alone would stop at the first zero. The wanted "\xC4\x80" and "A" are separate
  // literals since a hex escape would take the A as one more digit.
  const Case cases[] = {
      {"Latin-1", 0, bytes_of("caf\xE9"), {"caf\xC3\xA9"}},
      {"Latin-1 values", 0, bytes_of(std::string("A\0B", 3)), {"A", "B"}},
      {"one trailing terminator is no value", 0, bytes_of(std::string("A\0B\0", 4)), {"A", "B"}},
      {"a second one is", 0, bytes_of(std::string("A\0\0", 3)), {"A", ""}},
      {"empty text", 0, {}, {""}},
      {"only a terminator", 0, kNul, {""}},
      {"UTF-16 LE with BOM", 1, utf16("Ab", true), {"Ab"}},
      {"UTF-16 BE with BOM", 1, utf16("Ab", false), {"Ab"}},
      {"UTF-16, a BOM per value",
       1,
       join({utf16("A", true), kNul16, utf16("B", false), kNul16}),
       {"A", "B"}},
      {"UTF-16, later values inherit the byte order",
       1,
       join({utf16("A", false), kNul16, utf16("B", false, false)}),
       {"A", "B"}},
      {"UTF-16 without any BOM", 1, utf16("Ab", true, false), {"Ab"}},
      {"UTF-16 with a one-byte terminator", 1, join({utf16("Ab", true), kNul}), {"Ab"}},
      // 0x0100 holds a zero byte that is no terminator.
      {"UTF-16 zero bytes inside units",
       1,
       {0xFF, 0xFE, 0x00, 0x01, 0x41, 0x00},
       {"\xC4\x80"
        "A"}},
      {"UTF-16BE",
       2,
       join({utf16("A", false, false), kNul16, utf16("B", false, false)}),
       {"A", "B"}},
      {"UTF-8",
       3,
       bytes_of(std::string("\xC3\xA9\0\xE2\x82\xAC", 6)),
       {"\xC3\xA9", "\xE2\x82\xAC"}},
      {"UTF-8 with a byte-order mark", 3, bytes_of("\xEF\xBB\xBFx"), {"x"}},
      {"invalid UTF-8", 3, bytes_of("a\xC3"), {"a\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole list catches a lost, extra or reordered value as well as a wrong
    // character. The tag is version 2.4, which defines all four encoding bytes, 0 to 3.
    EXPECT_EQ(items_of(tag(4, frame(4, "TIT2", text_body(c.encoding, c.text)))), titles(c.values));
  }
}

TEST(Id3v2Text, UserTextAndCommentSplitTheirTextAfterTheDescription) {
  // The first terminator ends the description; the rest is split into values, and the terminator
  // after B adds no third one.
  const Bytes txxx = frame(3, "TXXX",
                           join({{1},
                                 utf16("ARTISTS", true),
                                 kNul16,
                                 utf16("A", true),
                                 kNul16,
                                 utf16("B", true),
                                 kNul16}));
  // The language is a fixed three bytes with no terminator behind it, so the description starts
  // right after "eng".
  const Bytes comm = frame(
      3, "COMM",
      join({{0}, bytes_of("eng"), bytes_of("note"), kNul, bytes_of(std::string("one\0two", 7))}));
  auto parsed = parse(tag(3, join({txxx, comm})));
  const GenericTag generic = parsed->to_generic();
  EXPECT_EQ(item_texts(generic),
            (std::vector<std::string>{"TrackArtists=A", "TrackArtists=B", "DescribedComment=one",
                                      "DescribedComment=two"}));
  EXPECT_EQ(generic.items[0].description, "ARTISTS");
  // Item 3 holds "two": the second value carries the same description and language as the first.
  EXPECT_EQ(generic.items[3].description, "note");
  EXPECT_EQ(generic.items[3].language, "eng");
}

TEST(Id3v2Text, Version22KnowsOnlyLatin1AndUtf16) {
  const Bytes latin = frame(2, "TT2", latin1_text("L"));
  const Bytes utf16_title = frame(2, "TT2", text_body(1, utf16("U", true)));
  const Bytes utf16be_title = frame(2, "TT2", text_body(2, utf16("B", false, false)));
  // Encoding byte 2 is not known to version 2.2, so the third frame yields no item while the two
  // before it are still read.
  EXPECT_EQ(items_of(tag(2, join({latin, utf16_title, utf16be_title}))), titles({"L", "U"}));
  // 2.3 tags that use the later encodings are read.
  EXPECT_EQ(items_of(tag(3, frame(3, "TIT2", text_body(3, bytes_of("\xC3\xA9"))))),
            titles({"\xC3\xA9"}));
}

}  // namespace
}  // namespace tagsmith::engine::testing
