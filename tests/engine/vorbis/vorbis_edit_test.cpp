// Editing Vorbis comments by generic key: which fields go, which come, in
// which order and with which names, as the comment structure stores them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/vorbis/vorbis_comment_reader.h"
#include "vorbis/comment_builder.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using testing::comment_bytes;
using testing::split_comment_bytes;

VorbisComments parsed(std::initializer_list<std::string> fields) {
  const auto bytes = comment_bytes("vendor", fields);
  ByteReader reader(bytes);
  auto comments = parse_vorbis_comments(reader, {});
  EXPECT_TRUE(comments) << comments.error().text();
  return std::move(*comments);
}

std::vector<std::string> stored_fields(const VorbisComments& comments) {
  auto bytes = comments.render({});
  EXPECT_TRUE(bytes) << bytes.error().text();
  if (!bytes) return {};
  auto structure = split_comment_bytes(*bytes);
  EXPECT_TRUE(structure);
  if (!structure) return {};
  EXPECT_EQ(structure->vendor, "vendor");
  return structure->fields;
}

// The calls the merge makes for each record field.
void set_text(VorbisComments& tag, ItemKey key, const std::string& text) {
  tag.insert_item(text_item(key, text));
}
void set_year(VorbisComments& tag, const std::string& year) {
  tag.remove_items(ItemKey::Year);
  tag.remove_items(ItemKey::RecordingDate);
  tag.insert_item(text_item(ItemKey::Year, year));
  tag.insert_item(text_item(ItemKey::RecordingDate, year));
}
void set_artists(VorbisComments& tag, const std::string& first, const std::string& joined) {
  tag.remove_items(ItemKey::TrackArtist);
  tag.remove_items(ItemKey::TrackArtists);
  tag.append_item(text_item(ItemKey::TrackArtist, first));
  tag.append_item(text_item(ItemKey::TrackArtists, joined));
}

struct EditCase {
  std::string what;
  std::initializer_list<std::string> fields;
  std::function<void(VorbisComments&)> edit;
  std::vector<std::string> expected;
};

TEST(VorbisEdit, EditsByGenericKeyChangeOnlyTheFieldsOfThatKey) {
  const EditCase cases[] = {
      {"year writes YEAR and DATE, both replacing the old ones in any case",
       {"TITLE=t", "date=1999", "YEAR=1998", "ALBUM=a"},
       [](VorbisComments& tag) { set_year(tag, "2024"); },
       {"TITLE=t", "ALBUM=a", "YEAR=2024", "DATE=2024"}},
      {"several ARTIST and ARTISTS fields collapse to one of each",
       {"ARTIST=a", "artist=b", "ARTISTS=x", "Artists=y", "GENRE=g"},
       [](VorbisComments& tag) { set_artists(tag, "A", "A, B"); },
       {"GENRE=g", "ARTIST=A", "ARTISTS=A, B"}},
      {"a new title replaces every TITLE field and goes last",
       {"TITLE=old", "ALBUM=a", "title=older"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackTitle, "new"); },
       {"ALBUM=a", "TITLE=new"}},
      {"an empty text is a field with an empty value",
       {"COMMENT=c"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::Comment, ""); },
       {"COMMENT="}},
      {"the number of N/M keeps its total",
       {"TRACKNUMBER=3/12", "TITLE=t"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackNumber, "5"); },
       {"TRACKTOTAL=12", "TITLE=t", "TRACKNUMBER=5"}},
      {"the total of N/M keeps its number",
       {"TRACKNUMBER=3/12", "TITLE=t"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackTotal, "20"); },
       {"TRACKNUMBER=3", "TITLE=t", "TRACKTOTAL=20"}},
      {"N/M beside a total field: the field stays the total, M is dropped",
       {"TRACKNUMBER=3/12", "TOTALTRACKS=9"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackNumber, "5"); },
       {"TOTALTRACKS=9", "TRACKNUMBER=5"}},
      {"a new total removes TRACKTOTAL and TOTALTRACKS alike",
       {"TOTALTRACKS=9", "TRACKNUMBER=4", "tracktotal=10"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackTotal, "12"); },
       {"TRACKNUMBER=4", "TRACKTOTAL=12"}},
      {"removing the total removes the total half of N/M too",
       {"TRACKNUMBER=3/12"},
       [](VorbisComments& tag) { tag.remove_items(ItemKey::TrackTotal); },
       {"TRACKNUMBER=3"}},
      {"white space around both parts goes, the stored name case stays",
       {"tracknumber= 3 / 12 "},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackTotal, "20"); },
       {"tracknumber=3", "TRACKTOTAL=20"}},
      {"/M has an empty number, which a new number replaces",
       {"TRACKNUMBER=/12"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackNumber, "5"); },
       {"TRACKTOTAL=12", "TRACKNUMBER=5"}},
      {"disc numbers follow the same rule, with DISCTOTAL and TOTALDISCS",
       {"DISCNUMBER=1/2", "TOTALDISCS=3"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::DiscTotal, "4"); },
       {"DISCNUMBER=1", "DISCTOTAL=4"}},
      {"the track edit leaves an N/M disc number alone",
       {"TRACKNUMBER=3/12", "DISCNUMBER=1/2"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackNumber, "5"); },
       {"TRACKTOTAL=12", "DISCNUMBER=1/2", "TRACKNUMBER=5"}},
      {"fields of other keys, unknown names and text without = stay in place",
       {"TRACKNUMBER=3/12", "NOEQUALS", "=orphan", "CUSTOM=x", "TITLE=t"},
       [](VorbisComments& tag) { set_text(tag, ItemKey::TrackTitle, "u"); },
       {"TRACKNUMBER=3/12", "NOEQUALS", "=orphan", "CUSTOM=x", "TITLE=u"}},
      {"a locator value is written as its text; binary values and unknown keys are dropped",
       {},
       [](VorbisComments& tag) {
         TagItem locator = text_item(ItemKey::Comment, "");
         locator.value = LocatorValue{"http://x"};
         TagItem binary = text_item(ItemKey::Genre, "");
         binary.value = BinaryValue{{1, 2}};
         tag.append_item(locator);
         tag.append_item(binary);
         tag.append_item(unknown_text_item("CUSTOM", "x"));
       },
       {"COMMENT=http://x"}},
      {"append keeps the fields of the key",
       {"ALBUMARTIST=a"},
       [](VorbisComments& tag) { tag.append_item(text_item(ItemKey::AlbumArtist, "b")); },
       {"ALBUMARTIST=a", "ALBUMARTIST=b"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisComments tag = parsed(c.fields);
    c.edit(tag);
    EXPECT_EQ(stored_fields(tag), c.expected);
  }
}

TEST(VorbisEdit, AfterASplitTheViewReadsTheNumberAndTheTotalOfTheEdit) {
  VorbisComments tag = parsed({"TRACKNUMBER=3/12", "DISCNUMBER=2/5"});
  set_text(tag, ItemKey::TrackNumber, "5");
  set_text(tag, ItemKey::DiscTotal, "6");
  EXPECT_EQ(
      testing::summary_of(tag.to_generic()),
      (std::vector<std::string>{"TrackTotal=12", "DiscNumber=2", "TrackNumber=5", "DiscTotal=6"}));
}

TEST(VorbisEdit, EveryKeyOfTheKeyTableIsAcceptedAndWrittenUnderItsFirstName) {
  const std::vector<std::pair<ItemKey, std::string>> names{
      {ItemKey::TrackTitle, "TITLE"},
      {ItemKey::TrackArtist, "ARTIST"},
      {ItemKey::TrackArtists, "ARTISTS"},
      {ItemKey::AlbumTitle, "ALBUM"},
      {ItemKey::AlbumArtist, "ALBUMARTIST"},
      {ItemKey::AlbumArtists, "ALBUMARTISTS"},
      {ItemKey::Genre, "GENRE"},
      {ItemKey::Comment, "COMMENT"},
      {ItemKey::AlternateComment, "DESCRIPTION"},
      {ItemKey::Year, "YEAR"},
      {ItemKey::RecordingDate, "DATE"},
      {ItemKey::OriginalReleaseDate, "ORIGINALDATE"},
      {ItemKey::TrackNumber, "TRACKNUMBER"},
      {ItemKey::TrackTotal, "TRACKTOTAL"},
      {ItemKey::DiscNumber, "DISCNUMBER"},
      {ItemKey::DiscTotal, "DISCTOTAL"},
  };
  // Every known key is either named above or has no Vorbis field.
  const std::vector<ItemKey> without_field{ItemKey::DescribedComment};
  for (const ItemKey key : known_item_keys()) {
    const bool named = std::any_of(names.begin(), names.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    const bool fieldless =
        std::find(without_field.begin(), without_field.end(), key) != without_field.end();
    EXPECT_NE(named, fieldless) << item_key_name(key);
    if (fieldless) {
      EXPECT_FALSE(parsed({}).accepts(key)) << item_key_name(key);
    }
  }
  for (const auto& [key, name] : names) {
    SCOPED_TRACE(name);
    VorbisComments tag = parsed({});
    EXPECT_TRUE(tag.accepts(key));
    tag.insert_item(text_item(key, "v"));
    EXPECT_EQ(stored_fields(tag), std::vector<std::string>{name + "=v"});
    // And the view reads it back as the same key.
    EXPECT_EQ(testing::summary_of(tag.to_generic()),
              std::vector<std::string>{std::string(item_key_name(key)) + "=v"});
  }
  EXPECT_FALSE(parsed({}).accepts(ItemKey::Unknown));
}

TEST(VorbisEdit, EmptyMeansNoFieldOfAnyKindAndNoPicture) {
  EXPECT_TRUE(VorbisComments().is_empty());
  EXPECT_TRUE(parsed({}).is_empty());
  for (const std::string field : {"TITLE=", "NOEQUALS", "METADATA_BLOCK_PICTURE=not base64!"}) {
    SCOPED_TRACE(field);
    EXPECT_FALSE(parsed({field}).is_empty());
  }
  VorbisComments with_block_picture;
  with_block_picture.add_block_picture({});
  EXPECT_FALSE(with_block_picture.is_empty());

  VorbisComments cleared = parsed({"TITLE=a", "ARTIST=b"});
  cleared.remove_items(ItemKey::TrackTitle);
  cleared.remove_items(ItemKey::TrackArtist);
  EXPECT_TRUE(cleared.is_empty());
}

}  // namespace
}  // namespace tagsmith::engine
