// Editing by generic key: which frames an edit removes, changes or adds, and
// the bytes of the frames it makes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/id3v2/id3v2_keys.h"
#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

// Both are stored as Latin-1 while edits write UTF-8, so a neighbour that was needlessly rewritten
// would show in the rendered bytes.
const Bytes kTitle = frame(4, "TIT2", latin1_text("Title"));
const Bytes kAlbum = frame(4, "TALB", latin1_text("Album"));

// One step of an edit.
struct Edit {
  // Remove uses only the key, and its text stays empty. Append adds to the values already there;
  // Insert replaces them.
  enum Kind { Remove, Append, Insert } kind;
  ItemKey key;
  std::string text;
};

// Runs the steps in order on the one tag, so a later step sees what an earlier one left: number 3,
// then total 12, ends as "3/12" in a single frame.
void apply_edits(NativeTag& tag, const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    switch (edit.kind) {
      case Edit::Remove: tag.remove_items(edit.key); break;
      case Edit::Append: tag.append_item(text_item(edit.key, edit.text)); break;
      case Edit::Insert: tag.insert_item(text_item(edit.key, edit.text)); break;
    }
  }
}

TEST(Id3v2Editing, PositionFramesKeepThePartThatIsNotEdited) {
  // Stored frames are Latin-1 and edited ones UTF-8, so the expected bytes also tell whether a
  // frame was rewritten. Removing the total from "5" keeps the value but still gives the UTF-8
  // form.
  const auto trck = [](std::string_view text) { return frame(4, "TRCK", latin1_text(text)); };
  const auto edited = [](std::string_view text) { return frame(4, "TRCK", utf8_text(text)); };
  struct Case {
    const char* name;
    Bytes stored;  // frames between TIT2 and TALB
    std::vector<Edit> edits;
    Bytes expected;  // the frames of the render
  };
  // One TRCK frame holds two keys, so an edit of one part has to carry the other over: number 3
  // into "5/12" gives "3/12", and removing the number leaves "/12". The frame goes only when
  // neither part is left. An edited frame keeps its place between title and album, while a new one
  // goes to the end. Values 5 and 12 parted by a NUL are read as number and total and written back
  // with a slash. Encoding byte 9 does not exist in ID3v2, so that frame gives no total to keep
  // and is replaced whole.
  const Case cases[] = {
      {"number into a tag without TRCK",
       {},
       {{Edit::Insert, ItemKey::TrackNumber, "3"}},
       join({kTitle, kAlbum, edited("3")})},
      {"total into a tag without TRCK",
       {},
       {{Edit::Insert, ItemKey::TrackTotal, "12"}},
       join({kTitle, kAlbum, edited("/12")})},
      {"number, then total",
       {},
       {{Edit::Insert, ItemKey::TrackNumber, "3"}, {Edit::Insert, ItemKey::TrackTotal, "12"}},
       join({kTitle, kAlbum, edited("3/12")})},
      {"number of 5/12",
       trck("5/12"),
       {{Edit::Insert, ItemKey::TrackNumber, "3"}},
       join({kTitle, edited("3/12"), kAlbum})},
      {"total of 5/12",
       trck("5/12"),
       {{Edit::Insert, ItemKey::TrackTotal, "9"}},
       join({kTitle, edited("5/9"), kAlbum})},
      {"total added to 5",
       trck("5"),
       {{Edit::Append, ItemKey::TrackTotal, "9"}},
       join({kTitle, edited("5/9"), kAlbum})},
      {"number removed from 5/12",
       trck("5/12"),
       {{Edit::Remove, ItemKey::TrackNumber, ""}},
       join({kTitle, edited("/12"), kAlbum})},
      {"total removed from 5/12",
       trck("5/12"),
       {{Edit::Remove, ItemKey::TrackTotal, ""}},
       join({kTitle, edited("5"), kAlbum})},
      {"number removed from 5",
       trck("5"),
       {{Edit::Remove, ItemKey::TrackNumber, ""}},
       join({kTitle, kAlbum})},
      {"total removed from /12",
       trck("/12"),
       {{Edit::Remove, ItemKey::TrackTotal, ""}},
       join({kTitle, kAlbum})},
      {"total removed from 5: unchanged value",
       trck("5"),
       {{Edit::Remove, ItemKey::TrackTotal, ""}},
       join({kTitle, edited("5"), kAlbum})},
      {"2.4 values 5 and 12",
       trck(std::string("5\0"
                        "12",
                        4)),
       {{Edit::Insert, ItemKey::TrackTotal, "9"}},
       join({kTitle, edited("5/9"), kAlbum})},
      {"spaces around the parts",
       trck(" 7 / 9 "),
       {{Edit::Insert, ItemKey::TrackNumber, "3"}},
       join({kTitle, edited("3/9"), kAlbum})},
      {"disc total",
       frame(4, "TPOS", latin1_text("1/2")),
       {{Edit::Insert, ItemKey::DiscTotal, "3"}},
       join({kTitle, frame(4, "TPOS", utf8_text("1/3")), kAlbum})},
      {"a damaged TRCK goes whole",
       frame(4, "TRCK", text_body(9, bytes_of("5/12"))),
       {{Edit::Insert, ItemKey::TrackNumber, "3"}},
       join({kTitle, kAlbum, edited("3")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty stored puts nothing between title and album, which gives the cases that start
    // without the frame.
    auto parsed = parse(tag(4, join({kTitle, c.stored, kAlbum})));
    apply_edits(*parsed, c.edits);
    EXPECT_EQ(render(*parsed), v24_tag(c.expected));
  }
}

TEST(Id3v2Editing, ItemsBecomeUtf8TextUserTextAndCommentFrames) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    Bytes expected;
  };
  // The expected bytes fix the form of new frames: encoding byte 3 for UTF-8, "XXX" as the
  // language of a comment with an empty description, and the description "ARTISTS" for the user
  // text frame. Values of one key share a frame with a NUL between them, so "X" and "Y" become X,
  // NUL, Y. Genre "17" is written as that text, not turned into a name.
  const Case cases[] = {
      {"artist and artists",
       {{Edit::Append, ItemKey::TrackArtist, "A"}, {Edit::Append, ItemKey::TrackArtists, "A, B"}},
       join({frame(4, "TPE1", utf8_text("A")),
             frame(4, "TXXX", join({{3}, bytes_of("ARTISTS"), {0}, bytes_of("A, B")}))})},
      {"comment",
       {{Edit::Insert, ItemKey::Comment, "c"}},
       frame(4, "COMM", join({{3}, bytes_of("XXX"), {0}, bytes_of("c")}))},
      {"recording date",
       {{Edit::Insert, ItemKey::RecordingDate, "2024"}},
       frame(4, "TDRC", utf8_text("2024"))},
      {"genre as given", {{Edit::Insert, ItemKey::Genre, "17"}}, frame(4, "TCON", utf8_text("17"))},
      {"text past Latin-1",
       {{Edit::Insert, ItemKey::TrackTitle, "Größe ♫"}},
       frame(4, "TIT2", utf8_text("Größe ♫"))},
      {"a second value joins the frame",
       {{Edit::Append, ItemKey::AlbumArtist, "X"}, {Edit::Append, ItemKey::AlbumArtist, "Y"}},
       frame(4, "TPE2", utf8_text(std::string("X\0Y", 3)))},
      // A NUL at the end closes the last value: an empty last value needs one more.
      {"an empty last value",
       {{Edit::Append, ItemKey::AlbumArtist, "X"}, {Edit::Append, ItemKey::AlbumArtist, ""}},
       frame(4, "TPE2", utf8_text(std::string("X\0\0", 3)))},
      {"an empty only value",
       {{Edit::Append, ItemKey::TrackArtists, ""}},
       frame(4, "TXXX", join({{3}, bytes_of("ARTISTS"), {0}}))},
      {"the year is not stored",
       {{Edit::Insert, ItemKey::Year, "2024"}, {Edit::Append, ItemKey::Year, "2024"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = Id3v2Tag::empty();
    apply_edits(*tag, c.edits);
    const Bytes rendered = render(*tag);
    // An empty expected stands for a tag that renders to no bytes at all, not for a header without
    // frames.
    EXPECT_EQ(rendered, c.expected.empty() ? Bytes{} : v24_tag(c.expected));
    if (!rendered.empty()) {
      // The edited tag and a fresh parse of its bytes have to give the same items; otherwise
      // callers would see values change after a save. An empty render has nothing to parse.
      EXPECT_EQ(full_item_texts(parse(rendered)->to_generic()), full_item_texts(tag->to_generic()));
    }
  }
  // Matches the year case above: the key is refused, so inserting or appending it leaves the tag
  // empty.
  EXPECT_FALSE(Id3v2Tag::empty()->accepts(ItemKey::Year));
  EXPECT_FALSE(Id3v2Tag::empty()->accepts(ItemKey::Unknown));
}

TEST(Id3v2Editing, RecordingDateReplacesTheYearFramesOfVersion23) {
  auto parsed = parse(
      tag(3, join({frame(3, "TYER", latin1_text("1999")), frame(3, "TDAT", latin1_text("0305")),
                   frame(3, "TIT2", latin1_text("Title"))})));
  // TDRC takes the place of both the year in TYER and the day and month in TDAT. If TDAT stayed,
  // the tag would still hold 3 May beside a date that gives only the year. The title keeps its
  // Latin-1 bytes, and the new frame goes after it.
  parsed->insert_item(text_item(ItemKey::RecordingDate, "2024"));
  EXPECT_EQ(
      render(*parsed),
      v24_tag(join({frame(4, "TIT2", latin1_text("Title")), frame(4, "TDRC", utf8_text("2024"))})));
}

TEST(Id3v2Editing, RemovingAKeyRemovesEveryFrameThatReadsAsIt) {
  // The description "desc" is what sets this frame apart from a plain comment and puts it under a
  // key of its own.
  const Bytes described =
      frame(4, "COMM", join({{0}, bytes_of("eng"), bytes_of("desc"), {0}, bytes_of("one")}));
  const Bytes other = frame(4, "TXXX", join({{0}, bytes_of("OTHER"), {0}, bytes_of("c")}));
  // Covers the ways in which several frames read as one key: the description "artists" matches
  // whatever its case, and the frames of a key need not stand together. The TPE1 with encoding
  // byte 9 can't be decoded, yet its id is enough for it to be removed. In the last comment, a
  // byte order mark followed by two zeros is an empty UTF-16 description, so it counts as plain.
  const Bytes body = join({
      frame(4, "TXXX", join({{0}, bytes_of("artists"), {0}, bytes_of("a")})),
      frame(4, "TPE1", latin1_text("single")),
      frame(4, "TXXX", join({{0}, bytes_of("ARTISTS"), {0}, bytes_of("b")})),
      other,
      frame(4, "TPE1", text_body(9, bytes_of("damaged"))),
      described,
      frame(4, "COMM", join({{1}, bytes_of("deu"), {0xFF, 0xFE, 0, 0}, utf16("two", true)})),
  });
  auto parsed = parse(tag(4, body));
  parsed->remove_items(ItemKey::TrackArtists);
  parsed->remove_items(ItemKey::TrackArtist);
  // The plain comments, in any language: the described one stays.
  parsed->remove_items(ItemKey::Comment);
  // The frames left keep their order and their stored Latin-1 bytes; a removal rewrites nothing
  // else.
  EXPECT_EQ(render(*parsed), v24_tag(join({other, described})));
  parsed->remove_items(ItemKey::DescribedComment);
  EXPECT_EQ(render(*parsed), v24_tag(other));
}

TEST(Id3v2Editing, ITunesMachineCommentsStayWhenTheCommentIsReplaced) {
  // iTunes keeps volume and gapless playback data in comment frames known by their descriptions.
  // Losing them when a user changes the comment would alter how the file plays.
  const Bytes norm = frame(4, "COMM",
                           join({{0},
                                 bytes_of("eng"),
                                 bytes_of("iTunNORM"),
                                 {0},
                                 bytes_of(" 00000A1B 000009F4 00003E8A")}));
  // The same kind of frame with its description in UTF-16, so the description has to be decoded
  // before it can be recognised.
  const Bytes smpb = frame(3, "COMM",
                           join({{1},
                                 bytes_of("eng"),
                                 utf16("iTunSMPB", true),
                                 {0, 0},
                                 utf16(" 00000000 00000210", true)}));
  const Bytes old_comment = frame(3, "COMM", join({{0}, bytes_of("eng"), {0}, bytes_of("old")}));
  auto parsed = parse(tag(3, join({frame(3, "TIT2", latin1_text("T")), norm, old_comment, smpb})));
  // Only the old comment, whose description is empty, is replaced. The new one goes to the end
  // instead of into the old place, and the two described frames pass into the 2.4 tag byte for
  // byte.
  parsed->insert_item(text_item(ItemKey::Comment, "new"));
  EXPECT_EQ(render(*parsed),
            v24_tag(join({
                frame(4, "TIT2", latin1_text("T")),
                norm,
                // frame() of 2.3 and 2.4 differ only in sizes past 127
                smpb,
                frame(4, "COMM", join({{3}, bytes_of("XXX"), {0}, bytes_of("new")})),
            })));
}

// Lays out the body of a picture frame: encoding byte 3, the MIME type closed by a NUL, the type
// byte, the description closed by a NUL, then the data up to the end of the frame. An empty MIME
// type or description still leaves its NUL.
Bytes apic_body(std::string_view mime, uint8_t type, std::string_view description,
                const Bytes& data) {
  return join({{3}, bytes_of(mime), {0}, {type}, bytes_of(description), {0}, data});
}

TEST(Id3v2Editing, PicturesGoFirstOrLastAmongThePictureFrames) {
  const Bytes back = frame(4, "APIC", apic_body("image/png", 4, "", {1}));
  const Bytes other = frame(4, "APIC", apic_body("image/jpeg", 0, "", {2}));
  const Picture front{3, MimeType::known(MimeType::Kind::Png), "desc", {9, 9}};
  // Has neither MIME type nor description, and a type past the 20 at which the ID3v2 list ends. It
  // is to be written with empty strings and the type byte unchanged.
  const Picture bare{200, std::nullopt, std::nullopt, {8}};
  // The capital W has to reach the frame as given, not be normalised to a known type.
  const Picture unusual{7, MimeType::parse("image/Webp"), std::nullopt, {7}};
  const Bytes front_frame = frame(4, "APIC", apic_body("image/png", 3, "desc", {9, 9}));
  const Bytes bare_frame = frame(4, "APIC", apic_body("", 200, "", {8}));
  const Bytes unusual_frame = frame(4, "APIC", apic_body("image/Webp", 7, "", {7}));
  struct Case {
    const char* name;
    Bytes stored;
    std::function<void(NativeTag&)> edit;
    Bytes expected;
  };
  // The place counts among the picture frames, not in the whole tag. First goes right before the
  // first picture, after the title; Last goes right after the last one, so the new frame comes
  // before an album that follows. With no picture stored, the new frame goes to the end. Removal
  // asks the predicate about the type of each picture and leaves other frames alone.
  const Case cases[] = {
      {"first", join({kTitle, back, kAlbum, other}),
       [&](NativeTag& t) { t.add_picture(front, PicturePlace::First); },
       join({kTitle, front_frame, back, kAlbum, other})},
      {"last", join({kTitle, back, kAlbum, other}),
       [&](NativeTag& t) { t.add_picture(bare, PicturePlace::Last); },
       join({kTitle, back, kAlbum, other, bare_frame})},
      {"last before later frames", join({kTitle, back, kAlbum}),
       [&](NativeTag& t) { t.add_picture(unusual, PicturePlace::Last); },
       join({kTitle, back, unusual_frame, kAlbum})},
      {"first without pictures", join({kTitle, kAlbum}),
       [&](NativeTag& t) { t.add_picture(front, PicturePlace::First); },
       join({kTitle, kAlbum, front_frame})},
      {"remove some types", join({kTitle, back, kAlbum, other}),
       [&](NativeTag& t) { t.remove_pictures([](uint32_t type) { return type == 4; }); },
       join({kTitle, kAlbum, other})},
      {"remove all", join({back, kAlbum, other}),
       [&](NativeTag& t) { t.remove_pictures([](uint32_t) { return true; }); }, kAlbum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(4, c.stored));
    c.edit(*parsed);
    EXPECT_EQ(render(*parsed), v24_tag(c.expected));
  }

  // Starting from nothing, the picture added second comes out first, because First puts it ahead
  // of the one already there.
  auto tag = Id3v2Tag::empty();
  tag->add_picture(bare, PicturePlace::Last);
  tag->add_picture(front, PicturePlace::First);
  const GenericTag view = tag->to_generic();
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0], front);
  // A missing MIME type and description come back as missing, not as empty strings, although the
  // frame can only hold empty ones.
  EXPECT_EQ(view.pictures[1], (Picture{200, std::nullopt, std::nullopt, {8}}));
}

// Writing the front cover as the records do (the front covers removed, the
// new one first) leaves every other picture frame as stored, bytes and all:
// descriptions that are not unique (here all empty) stay as they are.
TEST(Id3v2Editing, AFrontCoverWriteLeavesTheOtherPicturesAsStored) {
  const Bytes back = frame(4, "APIC", apic_body("image/png", 4, "", {1, 2}));
  // Built in the 2.3 layout, with an empty description in UTF-16. Making it UTF-8 like the new
  // cover would change its bytes and fail the comparison.
  const Bytes utf16_other =
      frame(3, "APIC", join({{1}, bytes_of("image/jpeg"), {0}, {0}, {0xFF, 0xFE, 0, 0}, {3}}));
  const Bytes old_front = frame(4, "APIC", apic_body("image/png", 3, "", {4}));
  const Picture front{3, MimeType::known(MimeType::Kind::Png), std::nullopt, {9, 9}};
  // The same frame bytes serve both versions: the frames are shorter than 128 bytes, where plain
  // and synchsafe sizes are equal.
  for (uint8_t major : {3, 4}) {
    SCOPED_TRACE(major);
    auto parsed = parse(tag(major, join({kTitle, back, old_front, utf16_other})));
    // The removal has to come first: run after the addition, it would take the new cover away too,
    // as both have type 3.
    parsed->remove_pictures([](uint32_t type) { return type == 3; });
    parsed->add_picture(front, PicturePlace::First);
    // The new cover stands before the back cover although the old one stood after it: it takes the
    // first place among the pictures, not the place of the one removed.
    EXPECT_EQ(render(*parsed),
              v24_tag(join({kTitle, frame(4, "APIC", apic_body("image/png", 3, "", {9, 9})), back,
                            utf16_other})));
  }
}

// Every row of the key table, written by its key into a new tag, reads back
// as that key, from the model and from its render.
TEST(Id3v2Editing, EveryKeyTableRowRoundTripsThroughWriteAndRead) {
  for (const KeyMapping& row : id3v2_key_table().rows()) {
    SCOPED_TRACE(std::string(item_key_name(row.key)) + " " + std::string(row.native));
    // In an ID3v2 genre a bare number can refer to the ID3v1 list and read back as a name, so this
    // key gets a name. For the other keys "7" works both as text and as a number.
    const std::string value = row.key == ItemKey::Genre ? "Rock" : "7";
    auto tag = Id3v2Tag::empty();
    // Described comments are only read and removed.
    if (row.key == ItemKey::DescribedComment) {
      EXPECT_FALSE(tag->accepts(row.key));
      continue;
    }
    ASSERT_TRUE(tag->accepts(row.key));
    tag->append_item(text_item(row.key, value));
    // Checks the edited model and a parse of its bytes alike, so a key that is right in memory but
    // written to the wrong frame fails.
    for (const GenericTag& view : {tag->to_generic(), parse(render(*tag))->to_generic()}) {
      const TagItem* item = view.first(row.key);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(*item->text(), value);
    }
    // The braces make a list with the one index 0, not an empty list: the single frame just made
    // is found under its key. Removal by that key then has to leave nothing behind.
    EXPECT_EQ(tag->frames_reading_as(row.key), std::vector<size_t>{0});
    tag->remove_items(row.key);
    EXPECT_TRUE(tag->is_empty());
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
