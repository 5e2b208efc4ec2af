// The generic view of APE tags and the APE key table.
#include <gtest/gtest.h>

#include <string>

#include "engine/ape/ape_keys.h"
#include "engine/ape/ape_model.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine {
namespace {

// The type goes in twice, as the enum and as flags holding its number moved up one bit, so the two
// agree. The value is copied by its length, so NUL bytes and bytes that are not UTF-8 stay in the
// item.
ApeItem item(std::string key, std::string_view value, ApeItemType type = ApeItemType::Text) {
  return ApeItem{
      std::move(key), static_cast<uint32_t>(type) << 1, type, {value.begin(), value.end()}};
}

// The tag is built straight from the items, without rendering or parsing, so a failure here points
// at the conversion to the generic view and not at the reader.
GenericTag generic_of(std::vector<ApeItem> items) {
  return ApeTag(ApeVersion::V2, 0, false, std::move(items)).to_generic();
}

TagItem expected_text(ItemKey key, std::string text) {
  return text_item(key, std::move(text));
}

// Every stored spelling the table must know, with the generic key it reads as.
struct KeyCase {
  const char* stored;
  ItemKey key;
};
// Spellings that differ just in case are listed apart on purpose, since the lookup must ignore
// case. "Track" and "Disc" name the number key alone; their totals appear when the value has a
// slash.
constexpr KeyCase kKeyCases[] = {
    {"Title", ItemKey::TrackTitle},
    {"TITLE", ItemKey::TrackTitle},
    {"Artist", ItemKey::TrackArtist},
    {"Artists", ItemKey::TrackArtists},
    {"artists", ItemKey::TrackArtists},
    {"Album", ItemKey::AlbumTitle},
    {"Album Artist", ItemKey::AlbumArtist},
    {"album artist", ItemKey::AlbumArtist},
    {"ALBUMARTIST", ItemKey::AlbumArtist},
    {"AlbumArtist", ItemKey::AlbumArtist},
    {"Album Artists", ItemKey::AlbumArtists},
    {"ALBUM ARTISTS", ItemKey::AlbumArtists},
    {"Genre", ItemKey::Genre},
    {"Comment", ItemKey::Comment},
    {"COMMENT", ItemKey::Comment},
    {"Year", ItemKey::Year},
    {"Track", ItemKey::TrackNumber},
    {"Disc", ItemKey::DiscNumber},
};

TEST(ApeGeneric, KeysInAnyCase) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.stored);
    // The value "v" has no slash, so even "Track" and "Disc" give exactly one item.
    const GenericTag tag = generic_of({item(c.stored, "v")});
    ASSERT_EQ(tag.items.size(), 1u);
    EXPECT_EQ(tag.items[0], expected_text(c.key, "v"));
  }
}

// This guards the other direction: a row added to the key table without a matching line in
// kKeyCases fails here. The total rows of "Track" and "Disc" are let through by name, because
// kKeyCases pairs those fields with their number keys.
TEST(ApeGeneric, EveryTableRowIsCoveredByTheCases) {
  for (const KeyMapping& row : ape_key_table().rows()) {
    const bool covered =
        std::any_of(std::begin(kKeyCases), std::end(kKeyCases), [&](const KeyCase& c) {
          return ascii_iequals(c.stored, row.native) &&
                 (c.key == row.key || (row.native == "Track" && row.key == ItemKey::TrackTotal) ||
                  (row.native == "Disc" && row.key == ItemKey::DiscTotal));
        });
    EXPECT_TRUE(covered) << row.native;
  }
}

TEST(ApeGeneric, TableLeadsBothWays) {
  const KeyTable& table = ape_key_table();
  // The order of the names counts: both spellings are read, and the first one listed is the one
  // used for writing.
  EXPECT_EQ(table.natives_for(ItemKey::AlbumArtist),
            (std::vector<std::string_view>{"Album Artist", "ALBUMARTIST"}));
  EXPECT_EQ(table.write_name(ItemKey::AlbumArtist), "Album Artist");
  // A total has no field of its own. It shares "Track" or "Disc" with the number, so one stored
  // name leads to two generic keys.
  EXPECT_EQ(table.natives_for(ItemKey::TrackTotal), std::vector<std::string_view>{"Track"});
  EXPECT_EQ(table.natives_for(ItemKey::DiscTotal), std::vector<std::string_view>{"Disc"});
  EXPECT_EQ(table.natives_for(ItemKey::TrackArtists), std::vector<std::string_view>{"Artists"});
  EXPECT_EQ(table.natives_for(ItemKey::AlbumArtists),
            std::vector<std::string_view>{"Album Artists"});
  // A key without an APE field gives an empty list instead of falling back to a related field such
  // as "Comment".
  for (const ItemKey fieldless :
       {ItemKey::DescribedComment, ItemKey::AlternateComment, ItemKey::OriginalReleaseDate}) {
    EXPECT_EQ(table.natives_for(fieldless), std::vector<std::string_view>{})
        << item_key_name(fieldless);
  }
  // "Year" belongs to ItemKey::Year alone and is not offered for a recording date.
  EXPECT_EQ(table.natives_for(ItemKey::RecordingDate), std::vector<std::string_view>{});
}

TEST(ApeGeneric, NumberAndTotalSplitAtTheFirstSlashWithoutTrimming) {
  struct Case {
    const char* value;
    std::vector<std::string> parts;  // number, then total when there is a "/"
  };
  // A slash makes a total even when one side is empty: "3" gives a number alone, while "3/" gives
  // the number "3" and an empty total. Later slashes stay in the total, so "1/2/3" becomes "1" and
  // "2/3".
  const Case cases[] = {
      {"3/12", {"3", "12"}}, {"/12", {"", "12"}},     {" 3/12", {" 3", "12"}}, {"3", {"3"}},
      {"3/", {"3", ""}},     {"7 / 9", {"7 ", " 9"}}, {"1/2/3", {"1", "2/3"}}, {"", {""}},
  };
  // The lower-case "disc" checks that the split, like the key lookup, does not depend on the
  // stored case.
  const std::pair<const char*, std::pair<ItemKey, ItemKey>> keys[] = {
      {"Track", {ItemKey::TrackNumber, ItemKey::TrackTotal}},
      {"disc", {ItemKey::DiscNumber, ItemKey::DiscTotal}},
  };
  for (const auto& [stored, pair] : keys) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stored) + " = '" + c.value + "'");
      std::vector<TagItem> expected{expected_text(pair.first, c.parts[0])};
      if (c.parts.size() == 2) expected.push_back(expected_text(pair.second, c.parts[1]));
      EXPECT_EQ(generic_of({item(stored, c.value)}).items, expected);
    }
  }
}

TEST(ApeGeneric, ValuesOtherThanTextAndUnknownKeys) {
  const GenericTag tag = generic_of({
      item("Cover Art (Front)", "\xFF\xD8\xFF", ApeItemType::Binary),
      item("Title", "not text", ApeItemType::Binary),
      item("Track", "3/12", ApeItemType::Binary),
      item("Comment", "http://example.org", ApeItemType::Locator),
      item("Odd", "opaque", ApeItemType::Reserved),
      item("Composer", "c"),
  });
  // Cover art is not turned into a picture here; it stays an item with an unknown key, its stored
  // name and its raw bytes.
  EXPECT_TRUE(tag.pictures.empty());
  ASSERT_EQ(tag.items.size(), 6u);
  EXPECT_EQ(tag.items[0].key, ItemKey::Unknown);
  EXPECT_EQ(tag.items[0].unknown_key, "Cover Art (Front)");
  EXPECT_EQ(tag.items[0].value, ItemValue(BinaryValue{{0xFF, 0xD8, 0xFF}}));
  EXPECT_EQ(tag.items[1].key, ItemKey::TrackTitle);
  // The key is still mapped when the value is binary, so code that finds a title must be ready for
  // text() to return null.
  EXPECT_EQ(tag.items[1].text(), nullptr);
  // Only text is split into number and total.
  EXPECT_EQ(tag.items[2].key, ItemKey::TrackNumber);
  EXPECT_EQ(tag.items[2].text(), nullptr);
  EXPECT_EQ(tag.items[3].key, ItemKey::Comment);
  EXPECT_EQ(tag.items[3].value, ItemValue(LocatorValue{"http://example.org"}));
  // The generic view has no kind of its own for the reserved type, so its bytes come through as a
  // binary value.
  EXPECT_EQ(tag.items[4].value, ItemValue(BinaryValue{{'o', 'p', 'a', 'q', 'u', 'e'}}));
  EXPECT_EQ(tag.items[5], unknown_text_item("Composer", "c"));
}

TEST(ApeGeneric, TextsAsStoredInStoredOrder) {
  const GenericTag tag = generic_of({
      item("Album Artist", "X"),
      item("ALBUMARTIST", " Y, Z "),
      item("Title", "caf\xE9"),
  });
  // Two spellings of one key stay two items, neither merged nor reordered, and the spaces and
  // comma of the second survive.
  EXPECT_EQ(tag.items, (std::vector<TagItem>{
                           expected_text(ItemKey::AlbumArtist, "X"),
                           expected_text(ItemKey::AlbumArtist, " Y, Z "),
                           // Bytes that are not UTF-8 reach the view as U+FFFD.
                           expected_text(ItemKey::TrackTitle, "caf\xEF\xBF\xBD"),
                       }));
}

TEST(ApeGeneric, TextValuesSeparatedByNulBecomeItemsOfTheirOwn) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    ApeItem stored;
    std::vector<TagItem> items;
  };
  // One trailing NUL is dropped first, then the rest is split at each NUL: "A\0\0" becomes "A\0"
  // and gives "A" and "". The s suffix keeps the NULs, which a plain literal would lose at the
  // first one. The "Track" literal is in two pieces because "\04" would be read as a single octal
  // escape.
  const Case cases[] = {
      {"two titles",
       item("Title", "T1\0T2"s),
       {expected_text(ItemKey::TrackTitle, "T1"), expected_text(ItemKey::TrackTitle, "T2")}},
      {"album artists, each a value",
       item("Album Artists", "Crosby, Stills, Nash & Young\0Neil Young"s),
       {expected_text(ItemKey::AlbumArtists, "Crosby, Stills, Nash & Young"),
        expected_text(ItemKey::AlbumArtists, "Neil Young")}},
      {"a trailing NUL adds no value",
       item("Artists", "A\0"s),
       {expected_text(ItemKey::TrackArtists, "A")}},
      {"only one trailing NUL goes",
       item("Artists", "A\0\0"s),
       {expected_text(ItemKey::TrackArtists, "A"), expected_text(ItemKey::TrackArtists, "")}},
      {"empty values inside are kept",
       item("Genre", "\0\0Pop"s),
       {expected_text(ItemKey::Genre, ""), expected_text(ItemKey::Genre, ""),
        expected_text(ItemKey::Genre, "Pop")}},
      {"a NUL alone is one empty value",
       item("Comment", "\0"s),
       {expected_text(ItemKey::Comment, "")}},
      {"each value of a position splits at its slash",
       item("Track",
            "3/12\0"
            "4"s),
       {expected_text(ItemKey::TrackNumber, "3"), expected_text(ItemKey::TrackTotal, "12"),
        expected_text(ItemKey::TrackNumber, "4")}},
      {"unknown keys keep their stored key",
       item("Mood", "a\0b"s),
       {unknown_text_item("Mood", "a"), unknown_text_item("Mood", "b")}},
      {"binary values are not split", item("Title", "a\0b"s, ApeItemType::Binary), {[] {
         // Built by hand because the text helpers cannot make a binary value; the NUL must remain
         // inside it.
         TagItem binary;
         binary.key = ItemKey::TrackTitle;
         binary.value = BinaryValue{{'a', 0, 'b'}};
         return binary;
       }()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(generic_of({c.stored}).items, c.items);
  }
}

// A value of NUL bytes alone cannot make an item per byte.
TEST(ApeGeneric, ATagSplitsIntoABoundedNumberOfValues) {
  using namespace std::string_literals;
  // 131082 NULs, well over the 65536 splits that one tag is allowed.
  const std::string nuls((size_t{1} << 17) + 10, '\0');
  const GenericTag tag =
      generic_of({item("Title", nuls), item("Album", "A\0B"s), item("Genre", "G")});
  // 65536 splits make 65537 titles; album and genre add one item each, 65539 in total.
  ASSERT_EQ(tag.items.size(), (size_t{1} << 16) + 1 + 1 + 1);
  // The rest of a value past the limit stays with the last value kept.
  EXPECT_EQ(tag.items[1u << 16].text()->size(), nuls.size() - (size_t{1} << 16) - 1);
  // The limit counts for the whole tag, not per item: the title has used it up, so the album keeps
  // its NUL as a single value.
  EXPECT_EQ(*tag.items[(1u << 16) + 1].text(), "A\0B"s);
  EXPECT_EQ(tag.items.back(), expected_text(ItemKey::Genre, "G"));
}

}  // namespace
}  // namespace tagsmith::engine
