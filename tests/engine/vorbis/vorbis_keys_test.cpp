/*
 * Checks the table that ties generic keys to Vorbis field names, through its rows and through its
 * lookups in both directions. Writing goes from a key to one name, reading from a name in any case
 * to a key, and removal from a key to all its names. The tests cross these lookups with each
 * other, because a name that reads as a key but is not removed with it would survive an edit of
 * that key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

TEST(VorbisKeys, EveryGenericKeyHasAWriteNameThatReadsBackAsIt) {
  const KeyTable& table = vorbis_key_table();
  for (const ItemKey key : known_item_keys()) {
    // A comment under a description is an ID3v2 notion: no Vorbis field.
    if (key == ItemKey::DescribedComment) {
      EXPECT_FALSE(table.write_name(key));
      continue;
    }
    const auto name = table.write_name(key);
    // ASSERT, because the next line dereferences the name.
    ASSERT_TRUE(name) << item_key_name(key) << " has no Vorbis field name";
    EXPECT_EQ(table.key_for(*name), key) << *name;
  }
}

TEST(VorbisKeys, EveryRowReadsAsItsOwnKeyInAnyCase) {
  const KeyTable& table = vorbis_key_table();
  for (const KeyMapping& row : table.rows()) {
    std::string lower(row.native);
    for (char& c : lower) c = ascii_lower(c);
    EXPECT_EQ(table.key_for(row.native), row.key) << row.native;
    EXPECT_EQ(table.key_for(lower), row.key) << lower;
  }
}

TEST(VorbisKeys, AliasesAreRemovedWithTheirKeyAndTheFirstNameIsWritten) {
  struct Case {
    ItemKey key;
    std::vector<std::string_view> natives;
  };
  const Case cases[] = {
      {ItemKey::TrackTotal, {"TRACKTOTAL", "TOTALTRACKS"}},
      {ItemKey::DiscTotal, {"DISCTOTAL", "TOTALDISCS"}},
      {ItemKey::TrackArtist, {"ARTIST"}},
      {ItemKey::TrackArtists, {"ARTISTS"}},
      {ItemKey::AlbumArtist, {"ALBUMARTIST"}},
      {ItemKey::AlbumArtists, {"ALBUMARTISTS"}},
      {ItemKey::Comment, {"COMMENT"}},
      {ItemKey::AlternateComment, {"DESCRIPTION"}},
      {ItemKey::Year, {"YEAR"}},
      {ItemKey::RecordingDate, {"DATE"}},
  };
  const KeyTable& table = vorbis_key_table();
  for (const Case& c : cases) {
    // The order counts: the first name listed is the one written, so swapping TRACKTOTAL and
    // TOTALTRACKS in the table fails here.
    EXPECT_EQ(table.natives_for(c.key), c.natives) << item_key_name(c.key);
    EXPECT_EQ(table.write_name(c.key), c.natives.front());
  }
}

// Removing a generic key removes the fields named by natives_for(key): that
// must be exactly the fields that read as the key, whatever their case.
TEST(VorbisKeys, TheNamesThatReadAsAKeyAreTheNamesItsRemovalMatches) {
  const KeyTable& table = vorbis_key_table();
  // The rows alone would give just names from the table; these add a longer form of TITLE, the
  // tail of TRACKTOTAL and an empty name, where a loose comparison on one side would make the two
  // sides differ.
  std::vector<std::string> names{"MOOD", "TITLES", "TOTAL", ""};
  for (const KeyMapping& row : table.rows()) {
    std::string lower(row.native);
    std::string mixed(row.native);
    for (size_t i = 0; i < lower.size(); ++i) {
      lower[i] = ascii_lower(lower[i]);
      // Lowers the characters at odd positions, so TITLE becomes TiTlE.
      if (i % 2 == 1) mixed[i] = ascii_lower(mixed[i]);
    }
    names.insert(names.end(), {std::string(row.native), lower, mixed});
  }
  for (const ItemKey key : known_item_keys()) {
    const auto natives = table.natives_for(key);
    for (const std::string& name : names) {
      const bool reads_as_key = table.key_for(name) == key;
      const bool removed =
          std::any_of(natives.begin(), natives.end(),
                      [&](std::string_view native) { return table.matches(native, name); });
      EXPECT_EQ(reads_as_key, removed) << item_key_name(key) << " / " << name;
    }
  }
}

TEST(VorbisKeys, PictureFieldNamesAreRecognisedInAnyCaseAndNothingElseIs) {
  for (const std::string_view name :
       {"METADATA_BLOCK_PICTURE", "metadata_block_picture", "CoverArt", "COVERARTMIME"}) {
    EXPECT_TRUE(is_picture_field_name(name)) << name;
  }
  // Names near the real ones: COVER is shorter than COVERART, COVERARTS longer, and PICTURE just
  // the tail of METADATA_BLOCK_PICTURE, so the whole name must match.
  for (const std::string_view name : {"COVER", "COVERARTS", "PICTURE", ""}) {
    EXPECT_FALSE(is_picture_field_name(name)) << name;
  }
}

}  // namespace
}  // namespace tagsmith::engine
