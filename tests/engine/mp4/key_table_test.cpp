// The ilst key table, read in both directions.
#include "engine/mp4/mp4_keys.h"

#include <gtest/gtest.h>

#include "engine/text/encoding.h"
#include "read_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// An item atom that reads as `row.key` through `row.native`.
Bytes atom_for(const KeyMapping& row) {
  const std::string_view native = row.native;
  // The prefix is five characters long, so the search for the next colon starts at 5. In
  // "----:com.apple.iTunes:ARTISTS" it is found at 21, which gives the mean com.apple.iTunes and
  // the name ARTISTS.
  if (native.starts_with("----:")) {
    const auto second_colon = native.find(':', 5);
    return freeform(native.substr(5, second_colon - 5), native.substr(second_colon + 1),
                    {utf8_data("value")});
  }
  // Both parts are non-zero because a zero part gives no item, and the rows for the number and for
  // the total each need one.
  if (native == "trkn" || native == "disk") return item(native, {pair_data(3, 12)});
  if (native == "gnre") return item(native, {data_atom(0, be16(18))});
  return item(native, {utf8_data("value")});
}

TEST(Mp4KeyTable, EveryRowReadsAsItsKey) {
  for (const KeyMapping& row : key_table().rows()) {
    SCOPED_TRACE(latin1_to_utf8(text(row.native)) + " " + std::string(item_key_name(row.key)));
    const auto tag = read_generic(m4a_with_items({atom_for(row)}));
    // Only presence is checked, since the value depends on the atom: "value", a part of 3/12, or
    // Rock.
    EXPECT_NE(tag.first(row.key), nullptr);
  }
}

TEST(Mp4KeyTable, NamesAreStoredBytesWithTheCopyrightSignAsOneByte) {
  const auto title = key_table().write_name(ItemKey::TrackTitle);
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, std::string_view("\xA9nam", 4));
  EXPECT_EQ(key_table().key_for("\xC2\xA9nam"), std::nullopt);  // UTF-8 is not an atom name
  EXPECT_EQ(key_table().key_for("\xA9"
                                "ART"),
            ItemKey::TrackArtist);
}

// Atom names are four bytes compared as stored, as other readers compare
// them: a name that differs in case (a damaged "trkN") is an unknown atom,
// never the key of the intact one. Freeform names match in any case.
TEST(Mp4KeyTable, AtomNamesMatchByteForByteAndFreeformNamesInAnyCase) {
  EXPECT_EQ(key_for_name("\xA9"
                         "ART"),
            ItemKey::TrackArtist);
  EXPECT_EQ(key_for_name("\xA9"
                         "art"),
            std::nullopt);
  EXPECT_EQ(key_for_name("trkN"), std::nullopt);
  EXPECT_EQ(key_for_name("AART"), std::nullopt);
  EXPECT_EQ(key_for_name("----:COM.APPLE.ITUNES:artists"), ItemKey::TrackArtists);
  EXPECT_TRUE(names_match("----:com.apple.iTunes:ARTISTS", "----:COM.APPLE.ITUNES:artists"));
  EXPECT_FALSE(names_match("trkn", "TRKN"));

  // Read through the whole reader: the damaged copy before the intact trkn
  // is an unknown item and the pair reads as stored.
  const auto tag = read_generic(
      m4a_with_items({item("trkN", {pair_data(7, 8)}), item("trkn", {pair_data(4, 9)})}));
  std::vector<std::string> numbers, totals, unknown;
  for (const TagItem& each : tag.items) {
    if (each.key == ItemKey::TrackNumber) numbers.push_back(*each.text());
    if (each.key == ItemKey::TrackTotal) totals.push_back(*each.text());
    if (each.key == ItemKey::Unknown) unknown.push_back(each.unknown_key);
  }
  EXPECT_EQ(numbers, std::vector<std::string>{"4"});
  EXPECT_EQ(totals, std::vector<std::string>{"9"});
  EXPECT_EQ(unknown, std::vector<std::string>{"trkN"});
}

TEST(Mp4KeyTable, RemovingAKeyReachesEveryAtomThatReadsAsIt) {
  struct Case {
    ItemKey key;
    std::vector<std::string_view> natives;  // write name first
  };
  const Case cases[] = {
      {ItemKey::Genre,
       {"\xA9"
        "gen",
        "gnre"}},
      {ItemKey::TrackNumber, {"trkn"}},
      {ItemKey::TrackTotal, {"trkn"}},
      {ItemKey::DiscTotal, {"disk"}},
      {ItemKey::TrackArtists, {"----:com.apple.iTunes:ARTISTS"}},
      {ItemKey::AlbumArtist, {"aART"}},
      {ItemKey::Year, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(item_key_name(c.key));
    // The lists are compared in order, so the write name must come first.
    EXPECT_EQ(key_table().natives_for(c.key), c.natives);
    for (std::string_view native : c.natives) {
      // trkn and disk each serve a number key and a total key, so a lookup by name alone cannot
      // give back c.key for every row.
      if (native != "trkn" && native != "disk") {
        EXPECT_EQ(key_table().key_for(native), c.key);
      }
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
