// Editing APE tags by generic key: which stored items an edit reaches, the
// number/total items, and what stays as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ape/ape_model.h"

namespace tagsmith::engine {
namespace {

using namespace std::string_literals;

// Bit 0 of an item's flags is the read-only mark and bits 1 and 2 hold its type, so the type
// values are shifted left by one: kBinary is type 1, stored as 2, and kLocator is type 2, stored
// as 4. Flags of 0 or kReadOnly alone leave the type bits at 0, a text item.
constexpr uint32_t kBinary = 1u << 1;
constexpr uint32_t kLocator = 2u << 1;
constexpr uint32_t kReadOnly = 1u;

// The type is taken from the flags, so the two fields cannot disagree: kLocator | kReadOnly is 5,
// and (5 >> 1) & 3 gives type 2. The value is a string_view, so a plain literal ends at its first
// NUL. A value with NULs inside needs the s suffix, and its bytes are copied before that temporary
// string is gone.
ApeItem item(std::string key, std::string_view value, uint32_t flags = 0) {
  return ApeItem{std::move(key),
                 flags,
                 static_cast<ApeItemType>((flags >> 1) & 3u),
                 {value.begin(), value.end()}};
}

// Takes the items by value, so a test can build several tags from one list and edit each without
// changing the list.
ApeTag tag_of(std::vector<ApeItem> items) {
  return ApeTag(ApeVersion::V2, kApeHasHeaderFlag, true, std::move(items));
}

enum class Op { Remove, Append, Insert };
// One step of a row. The text has a default because Remove does not use it.
struct Edit {
  Op op;
  ItemKey key;
  std::string text = {};
};

// Append and Insert build a text item first. Append keeps what the key already has and adds a
// value, while Insert puts the new text in place of the old.
void apply(ApeTag& tag, const Edit& edit) {
  switch (edit.op) {
    case Op::Remove: tag.remove_items(edit.key); break;
    case Op::Append: tag.append_item(text_item(edit.key, edit.text)); break;
    case Op::Insert: tag.insert_item(text_item(edit.key, edit.text)); break;
  }
}

TEST(ApeEditing, RulesOnStoredItems) {
  // A row runs its edits in order on one tag, so a later edit works on what an earlier one left:
  // inserting number 3 and then total 12 ends as one item "3/12".
  struct Case {
    const char* name;
    std::vector<ApeItem> before;
    std::vector<Edit> edits;
    // The full list in stored order, so a row also fails when an unrelated item moves, disappears
    // or changes.
    std::vector<ApeItem> after;
  };
  // Number and total are edited within each NUL-separated value. Without totals, "3/12", "4" and
  // "/14" become "3", "4" and nothing, so the last value goes. An appended part joins the last
  // value if that one lacks it: after "3/12" and "4", total 14 gives "4/14". A trailing NUL ends a
  // value and starts no other, so "G\0" plus "H" is two values, while an empty item counts as one
  // empty value and becomes "\0C". NULs before a digit are written \000, since an octal escape
  // takes up to three digits.
  const Case cases[] = {
      {"album artist goes under both keys, in any case",
       {item("Album Artist", "A"), item("Artist", "B"), item("ALBUMARTIST", "C"),
        item("album artist", "D"), item("Album", "E")},
       {{Op::Remove, ItemKey::AlbumArtist}},
       {item("Artist", "B"), item("Album", "E")}},
      {"a key's items go whatever their type and flags",
       {item("TITLE", "t"), item("Title", "\x01\x02", kBinary),
        item("title", "http://x", kLocator | kReadOnly), item("Subtitle", "s")},
       {{Op::Remove, ItemKey::TrackTitle}},
       {item("Subtitle", "s")}},
      {"a key the table does not know removes nothing",
       {item("Year", "1999"), item("Date", "1999-01-02")},
       {{Op::Remove, ItemKey::RecordingDate}, {Op::Remove, ItemKey::Unknown}},
       {item("Year", "1999"), item("Date", "1999-01-02")}},
      {"removing the number keeps the total",
       {item("Track", "3/12"), item("Disc", "1/2")},
       {{Op::Remove, ItemKey::TrackNumber}, {Op::Remove, ItemKey::DiscNumber}},
       {item("Track", "/12"), item("Disc", "/2")}},
      {"removing the total keeps the number",
       {item("Track", "3/12"), item("Disc", "1/2")},
       {{Op::Remove, ItemKey::TrackTotal}, {Op::Remove, ItemKey::DiscTotal}},
       {item("Track", "3"), item("Disc", "1")}},
      {"an item left with neither part goes",
       {item("Track", "3"), item("Disc", "/2"), item("Title", "t")},
       {{Op::Remove, ItemKey::TrackNumber}, {Op::Remove, ItemKey::DiscTotal}},
       {item("Title", "t")}},
      {"empty parts count as no part",
       {item("Track", "3/"), item("Disc", "/")},
       {{Op::Remove, ItemKey::TrackNumber}, {Op::Remove, ItemKey::DiscNumber}},
       {}},
      {"removing a part that is not there changes nothing",
       {item("Track", "3"), item("Disc", "/2")},
       {{Op::Remove, ItemKey::TrackTotal}, {Op::Remove, ItemKey::DiscNumber}},
       {item("Track", "3"), item("Disc", "/2")}},
      {"parts keep their white space",
       {item("Track", " 3 / 12 ")},
       {{Op::Remove, ItemKey::TrackNumber}},
       {item("Track", "/ 12 ")}},
      {"every value of a multi-valued item loses the part",
       {item("Track", "3/12\0004\000/14"s)},
       {{Op::Remove, ItemKey::TrackTotal}},
       {item("Track", "3\0004"s)}},
      {"values that hold nothing go, a trailing NUL ends the last one",
       {item("Track", std::string(1000, '\0')), item("Disc", "1\0"s)},
       {{Op::Remove, ItemKey::TrackTotal}, {Op::Insert, ItemKey::DiscTotal, "2"}},
       {item("Disc", "1/2")}},
      {"a binary number item has no total to lose",
       {item("Track", "3/12", kBinary), item("Disc", "1/2", kBinary)},
       {{Op::Remove, ItemKey::TrackTotal}, {Op::Remove, ItemKey::DiscNumber}},
       {item("Track", "3/12", kBinary)}},
      {"a new number joins the total in its place, key and flags as stored",
       {item("Title", "t"), item("TRACK", "3/12", kReadOnly), item("Album", "a")},
       {{Op::Insert, ItemKey::TrackNumber, "5"}},
       {item("Title", "t"), item("TRACK", "5/12", kReadOnly), item("Album", "a")}},
      {"a new total joins the number",
       {item("Disc", "1/2")},
       {{Op::Insert, ItemKey::DiscTotal, "3"}},
       {item("Disc", "1/3")}},
      {"number and total into a tag without them",
       {item("Title", "t")},
       {{Op::Insert, ItemKey::TrackNumber, "3"}, {Op::Insert, ItemKey::TrackTotal, "12"}},
       {item("Title", "t"), item("Track", "3/12")}},
      {"a total alone", {}, {{Op::Insert, ItemKey::TrackTotal, "12"}}, {item("Track", "/12")}},
      {"a number appended beside one becomes a value of its own",
       {item("Track", "3/12")},
       {{Op::Append, ItemKey::TrackNumber, "4"}, {Op::Append, ItemKey::TrackTotal, "14"}},
       {item("Track", "3/12\0004/14"s)}},
      {"a new value of a key joins its text item",
       {item("Artist", "A"), item("Genre", "G\0"s), item("Comment", "")},
       {{Op::Append, ItemKey::TrackArtist, "B"},
        {Op::Append, ItemKey::Genre, "H"},
        {Op::Append, ItemKey::Comment, "C"}},
       {item("Artist", "A\000B"s), item("Genre", "G\000H"s), item("Comment", "\000C"s)}},
      {"a key's binary item is not joined",
       {item("Artist", "A", kBinary)},
       {{Op::Append, ItemKey::TrackArtist, "B"}},
       {item("Artist", "A", kBinary), item("Artist", "B")}},
      {"a new album artist is written under the first name of the key",
       {item("ALBUMARTIST", "Old")},
       {{Op::Insert, ItemKey::AlbumArtist, "New"}},
       {item("Album Artist", "New")}},
      {"insert replaces the items where they were by one at the end",
       {item("Title", "old"), item("Cover Art (Front)", "\xFF\xD8", kBinary),
        item("Composer", "c")},
       {{Op::Insert, ItemKey::TrackTitle, "new"}},
       {item("Cover Art (Front)", "\xFF\xD8", kBinary), item("Composer", "c"),
        item("Title", "new")}},
      {"an empty text is an item",
       {item("Title", "old")},
       {{Op::Insert, ItemKey::TrackTitle, ""}},
       {item("Title", "")}},
      {"text that is not UTF-8 is written as UTF-8",
       {},
       {{Op::Insert, ItemKey::AlbumTitle, "caf\xE9"}},
       {item("Album", "caf\xEF\xBF\xBD")}},
      {"keys without an APE item are dropped",
       {item("Title", "t")},
       {{Op::Insert, ItemKey::RecordingDate, "2024"},
        {Op::Append, ItemKey::OriginalReleaseDate, "2024"},
        {Op::Append, ItemKey::Unknown, "x"}},
       {item("Title", "t")}},
  };
  for (const Case& c : cases) {
    // The checks below do not stop the test, so every row runs, and the trace tells which one
    // failed.
    SCOPED_TRACE(c.name);
    ApeTag tag = tag_of(c.before);
    for (const Edit& edit : c.edits) apply(tag, edit);
    EXPECT_EQ(tag.items(), c.after);
  }
}

TEST(ApeEditing, AcceptsTheKeysOfTheTable) {
  // The tag is empty, so the answers depend on the key alone and not on what is stored.
  const ApeTag tag = tag_of({});
  // No APE item holds these: the comment forms other than "Comment" are
  // ID3v2 and Vorbis notions.
  const std::vector<ItemKey> refused{ItemKey::RecordingDate, ItemKey::OriginalReleaseDate,
                                     ItemKey::DescribedComment, ItemKey::AlternateComment};
  // Goes through the whole key table, so a key added there is expected to be accepted unless it is
  // also listed as refused.
  for (ItemKey key : known_item_keys()) {
    const bool expected = std::find(refused.begin(), refused.end(), key) == refused.end();
    EXPECT_EQ(tag.accepts(key), expected) << item_key_name(key);
  }
  EXPECT_FALSE(tag.accepts(ItemKey::Unknown));
}

// Both keys take text, as the rows above show, so it is the kind of value that keeps these items
// out. The title also has a text item already, which the binary value must not join or replace.
TEST(ApeEditing, ItemsThatAreNotTextAreNotAdded) {
  ApeTag tag = tag_of({item("Title", "t")});
  TagItem locator;
  locator.key = ItemKey::Comment;
  locator.value = LocatorValue{"http://example.org"};
  TagItem binary;
  binary.key = ItemKey::TrackTitle;
  binary.value = BinaryValue{{1, 2}};
  tag.append_item(locator);
  tag.append_item(binary);
  EXPECT_EQ(tag.items(), std::vector<ApeItem>{item("Title", "t")});
}

// A cover is an ordinary binary item to this tag. The picture calls leave the items alone, and the
// generic view lists no picture although a cover is stored.
TEST(ApeEditing, PicturesAreNeitherStoredNorTakenFromTheItems) {
  // The s suffix keeps the bytes after the NUL. Without it the value would end at "front.jpg".
  const std::vector<ApeItem> items{item("Cover Art (Front)", "front.jpg\0\xFF\xD8\xFF"s, kBinary),
                                   item("Title", "t")};
  ApeTag tag = tag_of(items);
  EXPECT_FALSE(tag.accepts_pictures());
  // The predicate agrees to every picture, so the cover item would go if this call reached the
  // items at all.
  tag.remove_pictures([](uint32_t) { return true; });
  tag.add_picture(Picture{3, MimeType::known(MimeType::Kind::Jpeg), std::nullopt, {0xFF, 0xD8}},
                  PicturePlace::First);
  EXPECT_EQ(tag.items(), items);
  EXPECT_TRUE(tag.to_generic().pictures.empty());
}

// Emptiness counts stored items, not the generic keys that can be read from them. A caller that
// drops an empty tag would otherwise lose items it has no key for.
TEST(ApeEditing, EmptyOnlyWithoutAnyItem) {
  ApeTag tag = tag_of({item("Title", "t"), item("Odd key", "\x01", kBinary)});
  EXPECT_FALSE(tag.is_empty());
  tag.remove_items(ItemKey::TrackTitle);
  EXPECT_FALSE(tag.is_empty());  // the binary item of an unknown key is kept
  EXPECT_TRUE(tag_of({}).is_empty());
}

// Through the view, as the merge sees the tag: after replacing a key its
// items hold the new text alone, after removing it none holds text, and
// every other key reads as before (the other half of "Track" included).
TEST(ApeEditing, EditsReadBackThroughTheView) {
  // Has the cases where an edit could reach too far or not far enough: two spellings of the album
  // artist with different values, a list key beside each single one, a lower-case name, and number
  // and total sharing an item.
  const std::vector<ApeItem> rich{
      item("Title", "T"),
      item("Artist", "A"),
      item("Artists", "A, B"),
      item("Album", "Al"),
      item("Album Artist", "X"),
      item("ALBUMARTIST", "Y"),
      item("Album Artists", "X\000Z"s),
      item("Genre", "G"),
      item("comment", "C"),
      item("Year", "1999"),
      item("Track", "3/12"),
      item("Disc", "1/2"),
      item("Composer", "Co"),
      item("Cover Art (Front)", "\xFF\xD8\xFF", kBinary),
  };
  // Gathers a key's texts in view order. Items without text and empty texts are left out, so a key
  // that has only those compares equal to a key with no items.
  auto texts_of = [](const GenericTag& view, ItemKey key) {
    std::vector<std::string> texts;
    for (const TagItem& i : view.items) {
      if (i.key == key && i.text() && !i.text()->empty()) texts.push_back(*i.text());
    }
    return texts;
  };
  // The state to compare with, read once from a tag that no edit touches.
  const GenericTag before = tag_of(rich).to_generic();
  for (ItemKey key : known_item_keys()) {
    const ApeTag probe = tag_of({});
    // An insert under a key the tag refuses is dropped, so "new" could not be read back for it.
    if (!probe.accepts(key)) continue;
    SCOPED_TRACE(item_key_name(key));
    for (bool replace : {true, false}) {
      // Each edit starts from the full list again, so neither the key before nor the other kind of
      // edit affects the result.
      ApeTag tag = tag_of(rich);
      if (replace) {
        tag.insert_item(text_item(key, "new"));
      } else {
        tag.remove_items(key);
      }
      const GenericTag after = tag.to_generic();
      // For the album artist both "X" and "Y" must be gone, whichever spelling they were stored
      // under. For the track number only the part before the slash is replaced, and the loop below
      // checks that the total still reads as 12.
      EXPECT_EQ(texts_of(after, key),
                replace ? std::vector<std::string>{"new"} : std::vector<std::string>{});
      for (ItemKey other : known_item_keys()) {
        if (other == key) continue;
        EXPECT_EQ(texts_of(after, other), texts_of(before, other)) << item_key_name(other);
      }
      // Whole items are compared here, because texts_of would drop the ones that hold no text.
      const auto unknown = [](const GenericTag& view) {
        std::vector<TagItem> items;
        for (const TagItem& i : view.items) {
          if (i.key == ItemKey::Unknown) items.push_back(i);
        }
        return items;
      };
      EXPECT_EQ(unknown(after), unknown(before));
    }
  }
}

// A value under a text key that a replace has to drop because it is not text.
TagItem binary_item(ItemKey key) {
  TagItem binary;
  binary.key = key;
  binary.value = BinaryValue{{1}};
  return binary;
}

// One item for each value, in the order given. An empty string still makes an item, which the row
// with an empty last value needs.
std::vector<TagItem> texts(ItemKey key, std::initializer_list<std::string> values) {
  std::vector<TagItem> items;
  for (const std::string& value : values) items.push_back(text_item(key, value));
  return items;
}

// Unlike insert_item, which puts the new item at the end, replace_items uses the position of the
// first item it removes. The end is only for a key that had no item.
TEST(ApeEditing, ReplaceStoresOneItemInThePlaceOfTheFirstReplaced) {
  struct Case {
    const char* name;
    std::vector<ApeItem> before;
    ItemKey key;
    // Passed on as they are, so a row can include an item whose key differs from the key being
    // replaced.
    std::vector<TagItem> items;
    std::vector<ApeItem> after;
  };
  // "Pop" and "" are stored as "Pop\0\0": with a single NUL at the end, which only closes "Pop",
  // the empty value would be lost. A number that shares its item with a total changes inside it,
  // so "3/12" becomes "5/12" with its flags kept. A number alone is a full replacement: "track"
  // with "3" goes, and "Track" with "5" takes its place under the table's spelling.
  const Case cases[] = {
      {"a list is one item with NUL-separated values, at the end when new",
       {item("Title", "t")},
       ItemKey::TrackArtists,
       texts(ItemKey::TrackArtists, {"Crosby, Stills, Nash & Young", "Neil Young"}),
       {item("Title", "t"), item("Artists", "Crosby, Stills, Nash & Young\0Neil Young"s)}},
      {"the item keeps its place among the others",
       {item("Title", "t"), item("Album Artists", "X"), item("Album", "a")},
       ItemKey::AlbumArtists,
       texts(ItemKey::AlbumArtists, {"A", "B"}),
       {item("Title", "t"), item("Album Artists", "A\0B"s), item("Album", "a")}},
      {"every item of the key goes, the new one takes the first one's place and name",
       {item("ALBUMARTIST", "x"), item("Title", "t"), item("Album Artist", "y")},
       ItemKey::AlbumArtist,
       texts(ItemKey::AlbumArtist, {"z"}),
       {item("Album Artist", "z"), item("Title", "t")}},
      {"the album artist and the album-artist list are items of their own",
       {item("Album Artist", "A, B"), item("Album Artists", "A\0B"s)},
       ItemKey::AlbumArtist,
       texts(ItemKey::AlbumArtist, {"C"}),
       {item("Album Artist", "C"), item("Album Artists", "A\0B"s)}},
      {"no items remove the key",
       {item("Title", "t"), item("Genre", "g"), item("genre", "h")},
       ItemKey::Genre,
       {},
       {item("Title", "t")}},
      {"an item that is not text replaced by text",
       {item("Comment", "http://x", kLocator), item("Title", "t")},
       ItemKey::Comment,
       texts(ItemKey::Comment, {"c"}),
       {item("Comment", "c"), item("Title", "t")}},
      {"an empty last value keeps a NUL of its own",
       {},
       ItemKey::Genre,
       texts(ItemKey::Genre, {"Pop", ""}),
       {item("Genre", "Pop\0\0"s)}},
      {"values that are not text, or of another key, are dropped",
       {item("Title", "t")},
       ItemKey::Genre,
       {text_item(ItemKey::TrackTitle, "x"), binary_item(ItemKey::Genre)},
       {item("Title", "t")}},
      {"a key without an item: nothing added, nothing removed",
       {item("Date", "2024")},
       ItemKey::RecordingDate,
       texts(ItemKey::RecordingDate, {"2024"}),
       {item("Date", "2024")}},
      {"a new number joins the total where it is",
       {item("Track", "3/12", kReadOnly), item("Title", "t")},
       ItemKey::TrackNumber,
       texts(ItemKey::TrackNumber, {"5"}),
       {item("Track", "5/12", kReadOnly), item("Title", "t")}},
      {"a new total joins the number where it is",
       {item("Title", "t"), item("Disc", "1/2"), item("Album", "a")},
       ItemKey::DiscTotal,
       texts(ItemKey::DiscTotal, {"3"}),
       {item("Title", "t"), item("Disc", "1/3"), item("Album", "a")}},
      {"a number without a total is written again in its place",
       {item("Title", "t"), item("track", "3"), item("Album", "a")},
       ItemKey::TrackNumber,
       texts(ItemKey::TrackNumber, {"5"}),
       {item("Title", "t"), item("Track", "5"), item("Album", "a")}},
      {"no number keeps the total",
       {item("Track", "3/12"), item("Title", "t")},
       ItemKey::TrackNumber,
       {},
       {item("Track", "/12"), item("Title", "t")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApeTag tag = tag_of(c.before);
    tag.replace_items(c.key, c.items);
    EXPECT_EQ(tag.items(), c.after);
  }
}

// Each value of a list written reads back as an item of its own, in order,
// with no splitting at commas.
TEST(ApeEditing, AListWrittenReadsBackAsItsValues) {
  // Commas must not split a value, and empty values must survive at either end: "" and "B" are
  // stored as "\0B", "A" and "" as "A\0\0".
  const std::vector<std::vector<std::string>> lists{
      {"Crosby, Stills, Nash & Young", "Neil Young"},
      {"Earth, Wind & Fire"},
      {"", "B"},
      {"A", ""},
      {"A", "B", "C"},
  };
  for (const ItemKey key : {ItemKey::TrackArtists, ItemKey::AlbumArtists, ItemKey::Genre}) {
    for (const auto& list : lists) {
      SCOPED_TRACE(std::string(item_key_name(key)) + ", " + std::to_string(list.size()));
      ApeTag tag = tag_of({item("Title", "t")});
      std::vector<TagItem> items;
      for (const std::string& value : list) items.push_back(text_item(key, value));
      tag.replace_items(key, items);
      // The title and one item for the whole list, however many values it has.
      ASSERT_EQ(tag.items().size(), 2u);
      std::vector<TagItem> read = tag.to_generic().items;
      read.erase(read.begin());  // the title
      // The title was stored first and is taken off, so what is left must be the written items in
      // their order.
      EXPECT_EQ(read, items);
    }
  }
}

// What a write of the same record does to a foreign tag: the items of the
// file keep their order, new ones come after them, and a second write gives
// the bytes of the first.
TEST(ApeEditing, WritingTheSameValuesTwiceGivesTheSameBytes) {
  // Number and total are separate calls on one stored item: "2/10" becomes "3/10" and then "3/12".
  // The empty list for the album artists removes that key.
  const auto write = [](ApeTag& tag) {
    tag.replace_items(ItemKey::TrackTitle, texts(ItemKey::TrackTitle, {"Title"}));
    tag.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"A, B"}));
    tag.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"A", "B"}));
    tag.replace_items(ItemKey::AlbumArtist, texts(ItemKey::AlbumArtist, {"X"}));
    tag.replace_items(ItemKey::AlbumArtists, {});
    tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
    tag.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"12"}));
    tag.replace_items(ItemKey::DiscNumber, texts(ItemKey::DiscNumber, {"1"}));
    tag.replace_items(ItemKey::Genre, texts(ItemKey::Genre, {"Rock"}));
    tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"c"}));
  };
  ApeTag tag = tag_of({item("Track", "2/10"), item("Composer", "Co"), item("Artist", "Old"),
                       item("Album Artists", "P\0Q"s), item("Title", "Old"),
                       item("Cover Art (Front)", "f\0\xFF\xD8"s, kBinary)});
  write(tag);
  // Track, Artist and Title change where they stand, and Composer and the cover are not touched.
  // The album-artist list is gone, and the keys that had no item follow the cover in the order of
  // the calls: Artists, Album Artist, Disc, Genre, Comment.
  EXPECT_EQ(tag.items(),
            (std::vector<ApeItem>{item("Track", "3/12"), item("Composer", "Co"),
                                  item("Artist", "A, B"), item("Title", "Title"),
                                  item("Cover Art (Front)", "f\0\xFF\xD8"s, kBinary),
                                  item("Artists", "A\0B"s), item("Album Artist", "X"),
                                  item("Disc", "1"), item("Genre", "Rock"), item("Comment", "c")}));
  const auto once = tag.render({});
  ASSERT_TRUE(once);
  // The second write finds an item for each key it sets, so nothing is added or moved. The
  // rendered bytes would show a difference in order, names or flags.
  write(tag);
  const auto twice = tag.render({});
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, *once);
}

// Checks that holds() gives the same answer as building the generic view and looking for the key
// there.
TEST(ApeEditing, HoldsWhatTheViewReads) {
  // Has the cases where a look at item names alone could mislead: another spelling of a key, a
  // number without a total, a total without a number, and a binary item under a text key.
  const std::vector<ApeItem> items{
      item("Title", "t"), item("ALBUMARTIST", "a"),      item("Track", "3"),
      item("Disc", "/2"), item("Comment", "c", kBinary), item("Mood", "m")};
  const ApeTag tag = tag_of(items);
  const GenericTag view = tag.to_generic();
  std::vector<ItemKey> keys(known_item_keys().begin(), known_item_keys().end());
  // Added by hand so that items without a generic key are compared too.
  keys.push_back(ItemKey::Unknown);
  for (const ItemKey key : keys) {
    EXPECT_EQ(tag.holds(key), view.first(key) != nullptr) << item_key_name(key);
    // A second tag with a fixed answer, because the check above would also pass if holds() and the
    // view were wrong in the same way.
    EXPECT_EQ(tag_of({item("Title", "t")}).holds(key), key == ItemKey::TrackTitle)
        << item_key_name(key);
  }
}

}  // namespace
}  // namespace tagsmith::engine
