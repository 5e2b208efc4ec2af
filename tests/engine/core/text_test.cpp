#include <gtest/gtest.h>

#include "engine/text/encoding.h"
#include "engine/text/white_space.h"

namespace tagsmith::engine {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(Encoding, Utf16WithAndWithoutByteOrderMark) {
  // "é𝄞" as UTF-16LE with a BOM, as UTF-16BE with a BOM, and BE without one.
  EXPECT_EQ(utf16_bom_to_utf8(bytes({0xFF, 0xFE, 0xE9, 0x00, 0x34, 0xD8, 0x1E, 0xDD})),
            "\xC3\xA9\xF0\x9D\x84\x9E");
  EXPECT_EQ(utf16_bom_to_utf8(bytes({0xFE, 0xFF, 0x00, 0xE9})), "\xC3\xA9");
  EXPECT_EQ(utf16_to_utf8(bytes({0x00, 0x41, 0x00, 0x42}), Utf16Order::BigEndian), "AB");
}

TEST(Encoding, BrokenUtf16BecomesReplacementCharacters) {
  // An unpaired high surrogate, then an odd trailing byte.
  EXPECT_EQ(utf16_to_utf8(bytes({0x34, 0xD8, 0x41, 0x00, 0x42}), Utf16Order::LittleEndian),
            "\xEF\xBF\xBD"
            "A"
            "\xEF\xBF\xBD");
}

TEST(Encoding, Latin1AndUtf8Sanitising) {
  EXPECT_EQ(latin1_to_utf8(bytes({'a', 0xE9, 0xFF})), "a\xC3\xA9\xC3\xBF");
  EXPECT_EQ(sanitize_utf8("ok\xC3"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8("\xF0\x9D\x84\x9E"));
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}

TEST(Encoding, Utf8ToLatin1ReplacesWhatLatin1CannotHold) {
  struct Case {
    std::string utf8;
    std::string latin1;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC2\x80\xC3\xBF", "\x80\xFF"},  // U+0080 and U+00FF, the ends of Latin-1
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "Gr\xF6\xDF"
       "e"},
      {"\xC4\x80", "?"},          // U+0100
      {"\xE2\x99\xAB!", "?!"},    // U+266B
      {"\xF0\x9F\x8E\xB5", "?"},  // one character past the BMP
      {"a\xFF"
       "b\xC3",
       "a?b?"},  // invalid and cut-short sequences
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_to_latin1(c.utf8), c.latin1) << c.utf8;
  }
  EXPECT_EQ(utf8_to_latin1("\xE2\x99\xAB", '_'), "_");
}

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnBothSides) {
  EXPECT_EQ(trim_white_space("  A \t"), "A");
  // NO-BREAK SPACE and IDEOGRAPHIC SPACE are white space; "é" is not.
  EXPECT_EQ(trim_white_space("\xC2\xA0"
                             "B\xE3\x80\x80"),
            "B");
  EXPECT_EQ(trim_white_space("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_leading_white_space("  2021 "), "2021 ");
}

}  // namespace
}  // namespace tagsmith::engine
