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

// Parses a structure built byte by byte, so a test starts from stored fields and not from a model
// filled by hand. stored_fields() expects the same vendor "vendor", so the two must change
// together.
VorbisComments parsed(std::initializer_list<std::string> fields) {
  const auto bytes = comment_bytes("vendor", fields);
  ByteReader reader(bytes);
  auto comments = parse_vorbis_comments(reader, {});
  // gtest evaluates the streamed message only when the expectation fails, so error() is not called
  // on a result that holds a value.
  EXPECT_TRUE(comments) << comments.error().text();
  return std::move(*comments);
}

// Renders the model and splits the bytes with split_comment_bytes(), which does not use the parser
// under test. The tests thus compare what is stored, in stored order and name case, and check in
// passing that an edit leaves the vendor alone.
std::vector<std::string> stored_fields(const VorbisComments& comments) {
  auto bytes = comments.render({});
  EXPECT_TRUE(bytes) << bytes.error().text();
  // ASSERT macros need a function that returns void, so EXPECT records the failure and the early
  // return keeps an empty result from being dereferenced.
  if (!bytes) return {};
  auto structure = split_comment_bytes(*bytes);
  EXPECT_TRUE(structure);
  if (!structure) return {};
  EXPECT_EQ(structure->vendor, "vendor");
  return structure->fields;
}

// The calls the merge makes for each record field.
void set_text(VorbisComments& tag, ItemKey key, const std::string& text) {
  // insert_item() drops the fields the key already has and puts the new one at the end, so no
  // removal is needed first: TITLE=old, ALBUM=a, title=older becomes ALBUM=a, TITLE=new.
  tag.insert_item(text_item(key, text));
}
// Year and RecordingDate are separate keys with a field each, so both are cleared and both
// written. The order of the inserts is the order of the new fields: YEAR=2024, then DATE=2024.
void set_year(VorbisComments& tag, const std::string& year) {
  tag.remove_items(ItemKey::Year);
  tag.remove_items(ItemKey::RecordingDate);
  tag.insert_item(text_item(ItemKey::Year, year));
  tag.insert_item(text_item(ItemKey::RecordingDate, year));
}
// append_item() leaves the present fields of its key alone, so the two removals must come first;
// without them ARTIST=a and artist=b would stay beside the new ARTIST=A.
void set_artists(VorbisComments& tag, const std::string& first, const std::string& joined) {
  tag.remove_items(ItemKey::TrackArtist);
  tag.remove_items(ItemKey::TrackArtists);
  tag.append_item(text_item(ItemKey::TrackArtist, first));
  tag.append_item(text_item(ItemKey::TrackArtists, joined));
}

// One edit and the whole field list expected after it. The member fields does not own its strings:
// their array lives as long as the case table, so a copy of a case must not outlive the table.
struct EditCase {
  std::string what;
  std::initializer_list<std::string> fields;
  std::function<void(VorbisComments&)> edit;
  std::vector<std::string> expected;
};

// The complete list is compared in order, so a field that is lost, moved or renamed fails a case
// too. An N/M number is split before the edit: with a new number 5, TRACKNUMBER=3/12 first becomes
// TRACKNUMBER=3 and TRACKTOTAL=12 in its place, then the 3 is removed and the 5 goes last. If a
// total field is already there, such as TOTALTRACKS=9, the 12 is dropped instead.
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

// Reads the model after two edits without rendering in between. Splitting 3/12 leaves
// TRACKTOTAL=12 in first place and puts TRACKNUMBER=5 after the disc field; the new disc total
// then cuts 2/5 down to DISCNUMBER=2 and appends DISCTOTAL=6. The view lists its items in that
// stored order.
TEST(VorbisEdit, AfterASplitTheViewReadsTheNumberAndTheTotalOfTheEdit) {
  VorbisComments tag = parsed({"TRACKNUMBER=3/12", "DISCNUMBER=2/5"});
  set_text(tag, ItemKey::TrackNumber, "5");
  set_text(tag, ItemKey::DiscTotal, "6");
  EXPECT_EQ(
      testing::summary_of(tag.to_generic()),
      (std::vector<std::string>{"TrackTotal=12", "DiscNumber=2", "TrackNumber=5", "DiscTotal=6"}));
}

// The first loop demands that the two lists here cover known_item_keys(); the second writes one
// item per key into an empty tag and reads it back. A key with several names, such as TrackTotal,
// must come out under the first, TRACKTOTAL.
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
    // Exactly one of the two must be true. A key added to known_item_keys() but to neither list
    // makes both false and fails here, as does a key put in both lists.
    EXPECT_NE(named, fieldless) << item_key_name(key);
    if (fieldless) {
      EXPECT_FALSE(parsed({}).accepts(key)) << item_key_name(key);
    }
  }
  for (const auto& [key, name] : names) {
    SCOPED_TRACE(name);
    VorbisComments tag = parsed({});
    EXPECT_TRUE(tag.accepts(key));
    // The value "v" has no slash, so the number keys are not split and come back as the one item
    // that went in.
    tag.insert_item(text_item(key, "v"));
    EXPECT_EQ(stored_fields(tag), std::vector<std::string>{name + "=v"});
    // And the view reads it back as the same key.
    EXPECT_EQ(testing::summary_of(tag.to_generic()),
              std::vector<std::string>{std::string(item_key_name(key)) + "=v"});
  }
  EXPECT_FALSE(parsed({}).accepts(ItemKey::Unknown));
}

// is_empty() asks whether fields or pictures are there, not whether they can be read. The vendor
// does not count: parsed({}) carries the vendor "vendor" and is still empty.
TEST(VorbisEdit, EmptyMeansNoFieldOfAnyKindAndNoPicture) {
  EXPECT_TRUE(VorbisComments().is_empty());
  EXPECT_TRUE(parsed({}).is_empty());
  // An empty value, a text without a name and a picture that does not decode are still stored
  // fields, and one of them is enough to keep the tag from being empty.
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

std::vector<TagItem> texts(ItemKey key, std::initializer_list<std::string> values) {
  std::vector<TagItem> items;
  for (const std::string& value : values) items.push_back(text_item(key, value));
  return items;
}

// Unlike insert_item(), replace_items() keeps the place of the key: the new fields go as a group
// where its first old field stood, and the later ones are removed. With albumartists=X second and
// ALBUMARTISTS=Y fourth, A, B and C land together after TITLE=t and before ALBUM=a. Without an old
// field they go to the end. An empty list of items works as a removal.
TEST(VorbisEdit, ReplaceWritesOneFieldPerValueWhereTheFirstReplacedFieldWas) {
  struct Case {
    std::string what;
    std::initializer_list<std::string> fields;
    ItemKey key;
    std::vector<TagItem> items;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a list: one field per value, at the end when the tag had none",
       {"TITLE=t"},
       ItemKey::TrackArtists,
       texts(ItemKey::TrackArtists, {"Crosby, Stills, Nash & Young", "Neil Young"}),
       {"TITLE=t", "ARTISTS=Crosby, Stills, Nash & Young", "ARTISTS=Neil Young"}},
      {"the new fields go together where the first old one was",
       {"TITLE=t", "albumartists=X", "ALBUM=a", "ALBUMARTISTS=Y", "GENRE=g"},
       ItemKey::AlbumArtists,
       texts(ItemKey::AlbumArtists, {"A", "B", "C"}),
       {"TITLE=t", "ALBUMARTISTS=A", "ALBUMARTISTS=B", "ALBUMARTISTS=C", "ALBUM=a", "GENRE=g"}},
      {"a single field replaces several",
       {"ARTIST=a", "TITLE=t", "Artist=b"},
       ItemKey::TrackArtist,
       texts(ItemKey::TrackArtist, {"A, B"}),
       {"ARTIST=A, B", "TITLE=t"}},
      {"no items remove the key and leave the rest",
       {"COMMENT=c", "DESCRIPTION=d", "TITLE=t"},
       ItemKey::AlternateComment,
       {},
       {"COMMENT=c", "TITLE=t"}},
      {"the names of a key go alike, the first name is written",
       {"TOTALTRACKS=9", "TRACKNUMBER=4", "tracktotal=10"},
       ItemKey::TrackTotal,
       texts(ItemKey::TrackTotal, {"12"}),
       {"TRACKTOTAL=12", "TRACKNUMBER=4"}},
      {"N/M is split first: the number stays in place, its total after it",
       {"TRACKNUMBER=3/12", "TITLE=t"},
       ItemKey::TrackNumber,
       texts(ItemKey::TrackNumber, {"5"}),
       {"TRACKNUMBER=5", "TRACKTOTAL=12", "TITLE=t"}},
      {"the total of N/M replaced in the place the split gave it",
       {"TRACKNUMBER=3/12", "TITLE=t"},
       ItemKey::TrackTotal,
       texts(ItemKey::TrackTotal, {"20"}),
       {"TRACKNUMBER=3", "TRACKTOTAL=20", "TITLE=t"}},
      {"picture fields, unnamed fields and unknown names stay in place",
       {"NOEQUALS", "TITLE=old", "METADATA_BLOCK_PICTURE=!!", "CUSTOM=x", "title=older"},
       ItemKey::TrackTitle,
       texts(ItemKey::TrackTitle, {"new"}),
       {"NOEQUALS", "TITLE=new", "METADATA_BLOCK_PICTURE=!!", "CUSTOM=x"}},
      {"items of another key, binary values and keys without a field are dropped",
       {"TITLE=t"},
       ItemKey::Genre,
       {text_item(ItemKey::TrackTitle, "x"),
        [] {
          TagItem binary = text_item(ItemKey::Genre, "");
          binary.value = BinaryValue{{1}};
          return binary;
        }()},
       {"TITLE=t"}},
      {"a described comment has no field",
       {"COMMENT=c"},
       ItemKey::DescribedComment,
       texts(ItemKey::DescribedComment, {"d"}),
       {"COMMENT=c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisComments tag = parsed(c.fields);
    tag.replace_items(c.key, c.items);
    EXPECT_EQ(stored_fields(tag), c.expected);
  }
}

// The calls a write of one record makes, on a foreign tag: its fields keep
// their order, new ones come after them, and the second write gives the
// bytes of the first.
TEST(VorbisEdit, WritingTheSameValuesTwiceGivesTheSameBytes) {
  // Keys that have no field yet get theirs at the end in the order of these calls, so reordering
  // the calls changes the expected list: ARTISTS, ALBUMARTIST, YEAR, COMMENT.
  const auto write = [](VorbisComments& tag) {
    tag.replace_items(ItemKey::TrackTitle, texts(ItemKey::TrackTitle, {"Title"}));
    tag.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"A, B"}));
    tag.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"A", "B"}));
    tag.replace_items(ItemKey::AlbumArtist, texts(ItemKey::AlbumArtist, {"X"}));
    tag.replace_items(ItemKey::AlbumArtists, {});
    tag.replace_items(ItemKey::Year, texts(ItemKey::Year, {"2024"}));
    tag.replace_items(ItemKey::RecordingDate, texts(ItemKey::RecordingDate, {"2024"}));
    // This call splits the stored 2/10, writes 3 in place of the 2 and leaves TRACKTOTAL=10 behind
    // it; the next call replaces the 10 with 12 in that place.
    tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
    tag.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"12"}));
    tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"c"}));
    tag.remove_items(ItemKey::AlternateComment);
  };
  VorbisComments tag = parsed({"TRACKNUMBER=2/10", "ARTIST=Old", "DESCRIPTION=d", "ENCODER=x",
                               "DATE=1999", "ALBUMARTISTS=P", "ALBUMARTISTS=Q", "TITLE=Old"});
  write(tag);
  EXPECT_EQ(stored_fields(tag),
            (std::vector<std::string>{"TRACKNUMBER=3", "TRACKTOTAL=12", "ARTIST=A, B", "ENCODER=x",
                                      "DATE=2024", "TITLE=Title", "ARTISTS=A", "ARTISTS=B",
                                      "ALBUMARTIST=X", "YEAR=2024", "COMMENT=c"}));
  const auto once = tag.render({});
  ASSERT_TRUE(once);
  ByteReader reader(*once);
  // The second write starts from parsed bytes and not from the edited model, so state kept only in
  // the model cannot make the two results agree.
  auto reread = parse_vorbis_comments(reader, {});
  ASSERT_TRUE(reread);
  write(*reread);
  const auto twice = reread->render({});
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, *once);
}

// Compares holds() with the generic view and writes down neither answer. The delicate case is a
// number field: TRACKNUMBER=3/12 is one stored field but two keys, and 3/ has a slash with no
// total behind it.
TEST(VorbisEdit, HoldsWhatTheViewReads) {
  const std::initializer_list<std::initializer_list<std::string>> tags{
      {"TITLE=t", "albumartists=a", "DESCRIPTION=d", "NOEQUALS", "CUSTOM=x"},
      {"TRACKNUMBER=3/12", "DISCNUMBER=1"},
      {"TRACKNUMBER=3/", "DISCNUMBER=1", "TOTALDISCS=2"},
      {"METADATA_BLOCK_PICTURE=!!", "=orphan"},
  };
  for (const auto& fields : tags) {
    const VorbisComments tag = parsed(fields);
    const GenericTag view = tag.to_generic();
    std::vector<ItemKey> keys(known_item_keys().begin(), known_item_keys().end());
    // Unknown is not among the known keys, so it is added by hand to have tags with names such as
    // CUSTOM checked as well.
    keys.push_back(ItemKey::Unknown);
    for (const ItemKey key : keys) {
      EXPECT_EQ(tag.holds(key), view.first(key) != nullptr)
          << item_key_name(key) << " in " << *fields.begin();
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
