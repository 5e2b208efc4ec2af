// The generic view of APE tags and the APE key table.
#include <gtest/gtest.h>

#include <string>

#include "engine/ape/ape_keys.h"
#include "engine/ape/ape_model.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine {
namespace {

ApeItem item(std::string key, std::string_view value, ApeItemType type = ApeItemType::Text) {
  return ApeItem{
      std::move(key), static_cast<uint32_t>(type) << 1, type, {value.begin(), value.end()}};
}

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
    const GenericTag tag = generic_of({item(c.stored, "v")});
    ASSERT_EQ(tag.items.size(), 1u);
    EXPECT_EQ(tag.items[0], expected_text(c.key, "v"));
  }
}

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
  EXPECT_EQ(table.natives_for(ItemKey::AlbumArtist),
            (std::vector<std::string_view>{"Album Artist", "ALBUMARTIST"}));
  EXPECT_EQ(table.write_name(ItemKey::AlbumArtist), "Album Artist");
  EXPECT_EQ(table.natives_for(ItemKey::TrackTotal), std::vector<std::string_view>{"Track"});
  EXPECT_EQ(table.natives_for(ItemKey::DiscTotal), std::vector<std::string_view>{"Disc"});
  EXPECT_EQ(table.natives_for(ItemKey::TrackArtists), std::vector<std::string_view>{"Artists"});
  EXPECT_EQ(table.natives_for(ItemKey::RecordingDate), std::vector<std::string_view>{});
}

TEST(ApeGeneric, NumberAndTotalSplitAtTheFirstSlashWithoutTrimming) {
  struct Case {
    const char* value;
    std::vector<std::string> parts;  // number, then total when there is a "/"
  };
  const Case cases[] = {
      {"3/12", {"3", "12"}}, {"/12", {"", "12"}},     {" 3/12", {" 3", "12"}}, {"3", {"3"}},
      {"3/", {"3", ""}},     {"7 / 9", {"7 ", " 9"}}, {"1/2/3", {"1", "2/3"}}, {"", {""}},
  };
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
  EXPECT_TRUE(tag.pictures.empty());
  ASSERT_EQ(tag.items.size(), 6u);
  EXPECT_EQ(tag.items[0].key, ItemKey::Unknown);
  EXPECT_EQ(tag.items[0].unknown_key, "Cover Art (Front)");
  EXPECT_EQ(tag.items[0].value, ItemValue(BinaryValue{{0xFF, 0xD8, 0xFF}}));
  EXPECT_EQ(tag.items[1].key, ItemKey::TrackTitle);
  EXPECT_EQ(tag.items[1].text(), nullptr);
  // Only text is split into number and total.
  EXPECT_EQ(tag.items[2].key, ItemKey::TrackNumber);
  EXPECT_EQ(tag.items[2].text(), nullptr);
  EXPECT_EQ(tag.items[3].key, ItemKey::Comment);
  EXPECT_EQ(tag.items[3].value, ItemValue(LocatorValue{"http://example.org"}));
  EXPECT_EQ(tag.items[4].value, ItemValue(BinaryValue{{'o', 'p', 'a', 'q', 'u', 'e'}}));
  EXPECT_EQ(tag.items[5], unknown_text_item("Composer", "c"));
}

TEST(ApeGeneric, TextsAsStoredInStoredOrder) {
  using namespace std::string_literals;
  const GenericTag tag = generic_of({
      item("Album Artist", "X"),
      item("Artists", "A\0B"s),
      item("ALBUMARTIST", " Y, Z "),
      item("Title", "caf\xE9"),
  });
  EXPECT_EQ(tag.items, (std::vector<TagItem>{
                           expected_text(ItemKey::AlbumArtist, "X"),
                           expected_text(ItemKey::TrackArtists, "A\0B"s),
                           expected_text(ItemKey::AlbumArtist, " Y, Z "),
                           // Bytes that are not UTF-8 reach the view as U+FFFD.
                           expected_text(ItemKey::TrackTitle, "caf\xEF\xBF\xBD"),
                       }));
}

}  // namespace
}  // namespace tagsmith::engine
