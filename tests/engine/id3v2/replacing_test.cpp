// Replacing a key's frames: lists in one frame, the frame where the first one
// replaced was, comments by description, and the same record written twice
// giving the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

// One item for each value, all under the same key: a list is several items to the tag, and joining
// them into one frame is left to replace_items.
std::vector<TagItem> texts(ItemKey key, std::initializer_list<std::string> values) {
  std::vector<TagItem> items;
  for (const std::string& value : values) items.push_back(text_item(key, value));
  return items;
}

// The default encoding 3 is UTF-8, which the tag uses for text it writes itself; tests pass 0 for
// stored Latin-1 frames. An expected frame thus shows whether it was rewritten or kept. The single
// zero after the description suits both encodings, but would not end UTF-16 text.
Bytes txxx(std::string_view description, std::string_view values, uint8_t encoding = 3) {
  return frame(4, "TXXX", join({{encoding}, bytes_of(description), {0}, bytes_of(values)}));
}

// Same convention as txxx: 3 for a comment the tag wrote, 0 for one that was stored. The language
// must have three letters, since the field has a fixed width and no terminator.
Bytes comm(std::string_view language, std::string_view description, std::string_view text,
           uint8_t encoding = 3) {
  return frame(4, "COMM",
               join({{encoding}, bytes_of(language), bytes_of(description), {0}, bytes_of(text)}));
}

const Bytes kTitle = frame(4, "TIT2", latin1_text("Title"));
const Bytes kAlbum = frame(4, "TALB", latin1_text("Album"));

// What the record conversions do for a record with two artists, two album
// artists, a comment, a track number and a genre.
void write_record(NativeTag& tag) {
  tag.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"A, B"}));
  tag.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"A", "B"}));
  tag.replace_items(ItemKey::AlbumArtist, texts(ItemKey::AlbumArtist, {"Earth, Wind & Fire"}));
  tag.replace_items(ItemKey::AlbumArtists,
                    texts(ItemKey::AlbumArtists, {"Earth, Wind & Fire", "Guest"}));
  tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"plain"}));
  tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
  tag.replace_items(ItemKey::Genre, texts(ItemKey::Genre, {"Rock", "Jazz"}));
}

TEST(Id3v2Replacing, ListsAreOneFrameWithValuesSeparatedByNul) {
  auto tag = Id3v2Tag::empty();
  write_record(*tag);
  // In a new tag the frames stand in the order of the calls in write_record. A plain comment gets
  // the language XXX and an empty description. The explicit lengths keep the NUL between values:
  // 18 + 1 + 5 = 24 for the album artists.
  EXPECT_EQ(render(*tag), v24_tag(join({
                              frame(4, "TPE1", utf8_text("A, B")),
                              txxx("ARTISTS", std::string("A\0B", 3)),
                              frame(4, "TPE2", utf8_text("Earth, Wind & Fire")),
                              txxx("ALBUMARTISTS", std::string("Earth, Wind & Fire\0Guest", 24)),
                              comm("XXX", "", "plain"),
                              frame(4, "TRCK", utf8_text("3")),
                              frame(4, "TCON", utf8_text(std::string("Rock\0Jazz", 9))),
                          })));
  // Each value reads back as an item of its own, never split at the comma.
  const GenericTag view = parse(render(*tag))->to_generic();
  EXPECT_EQ(item_texts(view), (std::vector<std::string>{
                                  "TrackArtist=A, B",
                                  "TrackArtists=A",
                                  "TrackArtists=B",
                                  "AlbumArtist=Earth, Wind & Fire",
                                  "AlbumArtists=Earth, Wind & Fire",
                                  "AlbumArtists=Guest",
                                  "Comment=plain",
                                  "TrackNumber=3",
                                  "Genre=Rock",
                                  "Genre=Jazz",
                              }));
}

TEST(Id3v2Replacing, TheNewFrameTakesThePlaceOfTheFirstOneReplaced) {
  const Bytes trck = frame(4, "TRCK", latin1_text("5"));
  struct Case {
    const char* name;
    Bytes stored;  // frames between TIT2 and TALB
    std::function<void(NativeTag&)> edit;
    Bytes expected;  // every frame of the render
  };
  // TIT2 and TALB enclose the stored frames, so a frame that was removed and appended again would
  // show up after TALB instead of before it.
  const Case cases[] = {
      {"a list over a single value", txxx("ARTISTS", "A, B", 0),
       [](NativeTag& t) {
         // The stored single value "A, B" is replaced as a whole, not split or added to.
         t.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"A", "B"}));
       },
       join({kTitle, txxx("ARTISTS", std::string("A\0B", 3)), kAlbum})},
      {"the stored description keeps its case", txxx("Artists", "X", 0),
       [](NativeTag& t) {
         // The description is matched without regard to case, and the spelling found in the file
         // is the one written back.
         t.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Y"}));
       },
       join({kTitle, txxx("Artists", "Y"), kAlbum})},
      {"two frames of a key become one where the first was",
       join({frame(4, "TPE1", latin1_text("A")), trck, frame(4, "TPE1", latin1_text("B"))}),
       [](NativeTag& t) {
         t.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"C"}));
       },
       join({kTitle, frame(4, "TPE1", utf8_text("C")), trck, kAlbum})},
      {"a key not stored goes at the end", trck,
       [](NativeTag& t) {
         t.replace_items(ItemKey::AlbumArtists, texts(ItemKey::AlbumArtists, {"X", "Y"}));
       },
       join({kTitle, trck, kAlbum, txxx("ALBUMARTISTS", std::string("X\0Y", 3))})},
      // The number alone stored: replacing it once removed the frame and
      // added it at the end.
      {"a track number stays where TRCK is", trck,
       [](NativeTag& t) {
         // TRCK holds two keys, number and total, as "5/9". Replacing one has to rebuild the frame
         // around the other.
         t.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"6"}));
       },
       join({kTitle, frame(4, "TRCK", utf8_text("6")), kAlbum})},
      {"a track total joins TRCK where it is", trck,
       [](NativeTag& t) {
         t.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"9"}));
       },
       join({kTitle, frame(4, "TRCK", utf8_text("5/9")), kAlbum})},
      {"no items remove the key, and the other part of TRCK stays",
       join({txxx("ARTISTS", "A", 0), frame(4, "TRCK", latin1_text("5/9"))}),
       [](NativeTag& t) {
         t.replace_items(ItemKey::TrackArtists, {});
         // Taking the total from "5/9" leaves "5". The frame is rewritten, hence UTF-8, whereas
         // the ARTISTS frame goes entirely because it holds a single key.
         t.replace_items(ItemKey::TrackTotal, {});
       },
       join({kTitle, frame(4, "TRCK", utf8_text("5")), kAlbum})},
      // A frame that already says the same keeps its bytes (here Latin-1).
      {"the same values keep the stored frame", join({frame(4, "TPE1", latin1_text("A")), trck}),
       [](NativeTag& t) {
         // The frame is compared by value before it is touched; if it were rewritten regardless,
         // it would turn into UTF-8.
         t.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"A"}));
         t.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"5"}));
       },
       join({kTitle, frame(4, "TPE1", latin1_text("A")), trck, kAlbum})},
      {"a described comment is only removed", comm("eng", "note", "n", 0),
       [](NativeTag& t) {
         // The item passed has no description to be stored under, so the old frame goes and
         // nothing is written for "x".
         t.replace_items(ItemKey::DescribedComment, texts(ItemKey::DescribedComment, {"x"}));
       },
       join({kTitle, kAlbum})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(4, join({kTitle, c.stored, kAlbum})));
    c.edit(*parsed);
    EXPECT_EQ(render(*parsed), v24_tag(c.expected));
  }
}

// The same record written twice gives the same bytes, from a new tag and
// from a foreign one (whose frames keep their order, new ones at the end),
// with the padding a save renders.
TEST(Id3v2Replacing, WritingTheSameRecordTwiceGivesTheSameBytes) {
  // Meets write_record in several ways: keys already stored in another order, a described comment
  // beside a plain one, a title the record does not write, and 500 bytes of padding for the frames
  // to grow into.
  const Bytes foreign =
      tag(3,
          join({
              frame(3, "TRCK", latin1_text("5/12")),
              frame(3, "TPE1", latin1_text("Old")),
              frame(3, "COMM",
                    join({{0}, bytes_of("fra"), bytes_of("note"), {0}, bytes_of("une note")})),
              frame(3, "TIT2", latin1_text("Title")),
              frame(3, "COMM", join({{0}, bytes_of("eng"), {0}, bytes_of("old comment")})),
              frame(3, "TCON", latin1_text("(17)")),
          }),
          0, 500);
  // The empty entry stands for a new tag, since there are no bytes to parse for one.
  for (const Bytes& stored : {Bytes{}, foreign}) {
    SCOPED_TRACE(stored.empty() ? "new tag" : "foreign tag");
    auto first = stored.empty() ? Id3v2Tag::empty() : parse(stored);
    write_record(*first);
    const Bytes once = render(*first, {});
    auto second = parse(once);
    // The second writing finds its own frames from the first. A key that was appended instead of
    // replaced, or a frame moved from its place, would change the bytes compared next.
    write_record(*second);
    EXPECT_EQ(render(*second, {}), once);
    // Only the foreign tag has an earlier order to keep.
    if (stored.empty()) continue;
    const std::vector<std::string> frame_ids = [&] {
      std::vector<std::string> ids;
      for (const id3v2::Frame& frame : second->frames()) ids.push_back(frame.id);
      return ids;
    }();
    // The first six are the stored frames in their old order, including both comments. The three
    // at the end are the keys the file lacked, in the order write_record sets them: ARTISTS, TPE2
    // and ALBUMARTISTS.
    EXPECT_EQ(frame_ids, (std::vector<std::string>{"TRCK", "TPE1", "COMM", "TIT2", "COMM", "TCON",
                                                   "TXXX", "TPE2", "TXXX"}));
  }
}

TEST(Id3v2Replacing, ThePlainCommentIsReplacedAndDescribedOnesStay) {
  const Bytes note = comm("fra", "note", "une note", 0);
  // Has a description, so it is not the plain comment, yet the edits below by comment keys must
  // all leave it in place.
  const Bytes norm = comm("eng", "iTunNORM", " 00000A1B", 0);
  const Bytes other_language = comm("deu", "", "alt", 0);
  const Bytes stored = tag(4, join({note, norm, comm("eng", "", "old", 0), kTitle, other_language,
                                    txxx("comment", "ffmpeg's", 0)}));

  auto parsed = parse(stored);
  const GenericTag view = parsed->to_generic();
  // An assertion, because the next line dereferences the result.
  ASSERT_NE(view.first(ItemKey::Comment), nullptr);
  // Two comments with descriptions come first in the tag; the view has to pass over them to the
  // first one without.
  EXPECT_EQ(*view.first(ItemKey::Comment)->text(), "old");
  EXPECT_EQ(*view.first(ItemKey::DescribedComment)->text(), "une note");
  EXPECT_EQ(*view.first(ItemKey::AlternateComment)->text(), "ffmpeg's");
  for (ItemKey key : {ItemKey::Comment, ItemKey::DescribedComment, ItemKey::AlternateComment}) {
    EXPECT_TRUE(parsed->holds(key)) << item_key_name(key);
  }
  EXPECT_FALSE(parsed->holds(ItemKey::AlbumArtists));

  // Both plain comments (eng and deu) go; the new one takes the first's place.
  parsed->replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"new"}));
  EXPECT_EQ(
      render(*parsed),
      v24_tag(join({note, norm, comm("XXX", "", "new"), kTitle, txxx("comment", "ffmpeg's", 0)})));
  // ffmpeg's comment goes in any case of its description; the described
  // comment by its own key, the iTunes figures by none.
  parsed->remove_items(ItemKey::AlternateComment);
  parsed->remove_items(ItemKey::DescribedComment);
  EXPECT_FALSE(parsed->holds(ItemKey::DescribedComment));
  // Replacing with no items is a removal: it takes out the comment "new" written above.
  parsed->replace_items(ItemKey::Comment, {});
  EXPECT_FALSE(parsed->holds(ItemKey::Comment));
  EXPECT_EQ(render(*parsed), v24_tag(join({norm, kTitle})));

  auto upper = parse(tag(4, txxx("COMMENT", "x", 0)));
  EXPECT_TRUE(upper->holds(ItemKey::AlternateComment));
  upper->remove_items(ItemKey::AlternateComment);
  EXPECT_TRUE(upper->is_empty());
}

TEST(Id3v2Replacing, HoldsWhatTheViewReads) {
  // Three kinds of partial data: a number without a total, a frame with an encoding byte that does
  // not exist, and a total whose number is empty.
  auto parsed = parse(tag(4, join({frame(4, "TRCK", latin1_text("5")),
                                   frame(4, "TPE1", text_body(9, bytes_of("damaged"))),
                                   frame(4, "TPOS", latin1_text("/2"))})));
  EXPECT_TRUE(parsed->holds(ItemKey::TrackNumber));
  EXPECT_FALSE(parsed->holds(ItemKey::TrackTotal));
  EXPECT_FALSE(parsed->holds(ItemKey::TrackArtist));  // a damaged frame gives no item
  EXPECT_TRUE(parsed->holds(ItemKey::DiscTotal));
  EXPECT_TRUE(parsed->holds(ItemKey::DiscNumber));  // the empty number "/2" reads
  EXPECT_FALSE(parsed->holds(ItemKey::Year));
  // Ties holds to the view for the whole list of known keys. Whoever changes which items
  // to_generic yields has to change holds in step, or a key would be reported that cannot be read,
  // or the reverse.
  for (ItemKey key : known_item_keys()) {
    EXPECT_EQ(parsed->holds(key), parsed->to_generic().first(key) != nullptr) << item_key_name(key);
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
