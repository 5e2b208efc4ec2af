// The ID3v1 write side: which keys it takes, and the bytes of its fields
// after an edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/id3v1/id3v1_tag.h"
#include "support/fixtures.h"

namespace tagsmith::engine::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The ID3v1.1 tag id3lib wrote at the end of the fixture: "V1 Title",
// "V1 Artist", "V1 Album", 1999, "v1 comment", track 4, genre 5 (Funk).
Bytes stored_tag() {
  const Bytes file = fixture_bytes("mp3/id3v1-only.mp3");
  return Bytes(file.end() - 128, file.end());
}

std::unique_ptr<Id3v1Tag> tag_of(const Bytes& bytes) {
  auto tag = Id3v1Tag::parse(bytes);
  EXPECT_TRUE(tag);
  return tag;
}

Bytes render(const Id3v1Tag& tag) {
  auto bytes = tag.render({});
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : Bytes{};
}

std::vector<std::string> items(const Id3v1Tag& tag) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.to_generic().items) {
    texts.push_back(std::string(item_key_name(item.key)) + "=" + *item.text());
  }
  return texts;
}

// The field at [offset, offset + width) of a tag.
Bytes field(const Bytes& tag, size_t offset, size_t width) {
  return Bytes(tag.begin() + offset, tag.begin() + offset + width);
}

Bytes padded(std::string_view latin1, size_t width) {
  Bytes out(latin1.begin(), latin1.end());
  out.resize(width, 0);
  return out;
}

// The last 30 bytes of the comment field of ID3v1.1: 28 of comment, a zero,
// the track number.
Bytes join_track(Bytes comment, uint8_t track) {
  comment.push_back(0);
  comment.push_back(track);
  return comment;
}

TEST(Id3v1Editing, AnUneditedTagRendersItsStoredBytes) {
  const Bytes stored = stored_tag();
  auto tag = tag_of(stored);
  EXPECT_EQ(render(*tag), stored);
  EXPECT_FALSE(tag->is_empty());
  EXPECT_FALSE(tag->accepts_pictures());
}

TEST(Id3v1Editing, OnlyTheSevenFieldsOfTheFormatAreAccepted) {
  auto tag = tag_of(stored_tag());
  for (ItemKey key : known_item_keys()) {
    const bool accepted = key == ItemKey::TrackTitle || key == ItemKey::TrackArtist ||
                          key == ItemKey::AlbumTitle || key == ItemKey::TrackNumber ||
                          key == ItemKey::Year || key == ItemKey::Genre || key == ItemKey::Comment;
    EXPECT_EQ(tag->accepts(key), accepted) << item_key_name(key);
    if (!accepted) {
      tag->insert_item(text_item(key, "x"));
      EXPECT_EQ(render(*tag), stored_tag()) << item_key_name(key);
    }
  }
}

TEST(Id3v1Editing, FieldsAreWrittenInPlaceInLatin1CutToTheirWidth) {
  struct Case {
    const char* name;
    ItemKey key;
    std::string text;
    size_t offset;
    Bytes expected;    // the field's bytes after the edit
    std::string item;  // what the view reads
  };
  const Case cases[] = {
      {"title in Latin-1", ItemKey::TrackTitle, "Größe ♫", 3,
       padded("Gr\xF6\xDF"
              "e ?",
              30),
       "TrackTitle=Größe ?"},
      {"title past 30 characters", ItemKey::TrackTitle, std::string(40, 'x'), 3,
       padded(std::string(30, 'x'), 30), "TrackTitle=" + std::string(30, 'x')},
      {"artist", ItemKey::TrackArtist, "New", 33, padded("New", 30), "TrackArtist=New"},
      {"album", ItemKey::AlbumTitle, "LP", 63, padded("LP", 30), "AlbumTitle=LP"},
      {"year of a date", ItemKey::Year, "2024-05-03", 93, padded("2024", 4), "Year=2024"},
      // ID3v1.1 keeps the track number in the last two comment bytes.
      {"comment beside a track number", ItemKey::Comment, std::string(30, 'c'), 97,
       join_track(padded(std::string(28, 'c'), 28), 4), "Comment=" + std::string(28, 'c')},
      {"track number", ItemKey::TrackNumber, "12", 125, {0, 12}, "TrackNumber=12"},
      {"track number out of range: kept",
       ItemKey::TrackNumber,
       "256",
       125,
       {0, 4},
       "TrackNumber=4"},
      {"genre by name", ItemKey::Genre, "rock", 127, {17}, "Genre=Rock"},
      {"genre not in the list: kept", ItemKey::Genre, "Zydeco", 127, {5}, "Genre=Funk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = tag_of(stored_tag());
    tag->append_item(text_item(c.key, c.text));
    const Bytes rendered = render(*tag);
    EXPECT_EQ(field(rendered, c.offset, c.expected.size()), c.expected);
    const std::vector<std::string> read = items(*tag);
    EXPECT_NE(std::find(read.begin(), read.end(), c.item), read.end());
    // Nothing outside the field changed.
    Bytes outside = rendered;
    Bytes stored = stored_tag();
    std::fill_n(outside.begin() + c.offset, c.expected.size(), 0);
    std::fill_n(stored.begin() + c.offset, c.expected.size(), 0);
    EXPECT_EQ(outside, stored);
  }
}

TEST(Id3v1Editing, RemovingEveryFieldLeavesAnEmptyTag) {
  auto tag = tag_of(stored_tag());
  for (ItemKey key : {ItemKey::TrackTitle, ItemKey::TrackArtist, ItemKey::AlbumTitle, ItemKey::Year,
                      ItemKey::Comment, ItemKey::TrackNumber}) {
    tag->remove_items(key);
    EXPECT_FALSE(tag->is_empty()) << item_key_name(key);
  }
  EXPECT_EQ(items(*tag), std::vector<std::string>{"Genre=Funk"});
  tag->remove_items(ItemKey::Genre);
  EXPECT_TRUE(tag->is_empty());
  EXPECT_TRUE(items(*tag).empty());
  Bytes expected(128, 0);
  expected[0] = 'T', expected[1] = 'A', expected[2] = 'G', expected[127] = 0xFF;
  EXPECT_EQ(render(*tag), expected);

  // Without a track number the comment has all 30 bytes, and removing the
  // track number leaves them alone.
  tag->append_item(text_item(ItemKey::Comment, std::string(30, 'c')));
  tag->remove_items(ItemKey::TrackNumber);
  EXPECT_EQ(items(*tag), std::vector<std::string>{"Comment=" + std::string(30, 'c')});
}

}  // namespace
}  // namespace tagsmith::engine::testing
