// Editing APE tags by generic key: which stored items an edit reaches, the
// number/total items, and what stays as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ape/ape_model.h"

namespace tagsmith::engine {
namespace {

using namespace std::string_literals;

constexpr uint32_t kBinary = 1u << 1;
constexpr uint32_t kLocator = 2u << 1;
constexpr uint32_t kReadOnly = 1u;

ApeItem item(std::string key, std::string_view value, uint32_t flags = 0) {
  return ApeItem{std::move(key),
                 flags,
                 static_cast<ApeItemType>((flags >> 1) & 3u),
                 {value.begin(), value.end()}};
}

ApeTag tag_of(std::vector<ApeItem> items) {
  return ApeTag(ApeVersion::V2, kApeHasHeaderFlag, true, std::move(items));
}

enum class Op { Remove, Append, Insert };
struct Edit {
  Op op;
  ItemKey key;
  std::string text = {};
};

void apply(ApeTag& tag, const Edit& edit) {
  switch (edit.op) {
    case Op::Remove: tag.remove_items(edit.key); break;
    case Op::Append: tag.append_item(text_item(edit.key, edit.text)); break;
    case Op::Insert: tag.insert_item(text_item(edit.key, edit.text)); break;
  }
}

TEST(ApeEditing, RulesOnStoredItems) {
  struct Case {
    const char* name;
    std::vector<ApeItem> before;
    std::vector<Edit> edits;
    std::vector<ApeItem> after;
  };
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
    SCOPED_TRACE(c.name);
    ApeTag tag = tag_of(c.before);
    for (const Edit& edit : c.edits) apply(tag, edit);
    EXPECT_EQ(tag.items(), c.after);
  }
}

TEST(ApeEditing, AcceptsTheKeysOfTheTable) {
  const ApeTag tag = tag_of({});
  // No APE item holds these: the comment forms other than "Comment" are
  // ID3v2 and Vorbis notions.
  const std::vector<ItemKey> refused{ItemKey::RecordingDate, ItemKey::OriginalReleaseDate,
                                     ItemKey::DescribedComment, ItemKey::AlternateComment};
  for (ItemKey key : known_item_keys()) {
    const bool expected = std::find(refused.begin(), refused.end(), key) == refused.end();
    EXPECT_EQ(tag.accepts(key), expected) << item_key_name(key);
  }
  EXPECT_FALSE(tag.accepts(ItemKey::Unknown));
}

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

TEST(ApeEditing, PicturesAreNeitherStoredNorTakenFromTheItems) {
  const std::vector<ApeItem> items{item("Cover Art (Front)", "front.jpg\0\xFF\xD8\xFF"s, kBinary),
                                   item("Title", "t")};
  ApeTag tag = tag_of(items);
  EXPECT_FALSE(tag.accepts_pictures());
  tag.remove_pictures([](uint32_t) { return true; });
  tag.add_picture(Picture{3, MimeType::known(MimeType::Kind::Jpeg), std::nullopt, {0xFF, 0xD8}},
                  PicturePlace::First);
  EXPECT_EQ(tag.items(), items);
  EXPECT_TRUE(tag.to_generic().pictures.empty());
}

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
  auto texts_of = [](const GenericTag& view, ItemKey key) {
    std::vector<std::string> texts;
    for (const TagItem& i : view.items) {
      if (i.key == key && i.text() && !i.text()->empty()) texts.push_back(*i.text());
    }
    return texts;
  };
  const GenericTag before = tag_of(rich).to_generic();
  for (ItemKey key : known_item_keys()) {
    const ApeTag probe = tag_of({});
    if (!probe.accepts(key)) continue;
    SCOPED_TRACE(item_key_name(key));
    for (bool replace : {true, false}) {
      ApeTag tag = tag_of(rich);
      if (replace) {
        tag.insert_item(text_item(key, "new"));
      } else {
        tag.remove_items(key);
      }
      const GenericTag after = tag.to_generic();
      EXPECT_EQ(texts_of(after, key),
                replace ? std::vector<std::string>{"new"} : std::vector<std::string>{});
      for (ItemKey other : known_item_keys()) {
        if (other == key) continue;
        EXPECT_EQ(texts_of(after, other), texts_of(before, other)) << item_key_name(other);
      }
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

}  // namespace
}  // namespace tagsmith::engine
