// The generic view: how frames become items and pictures.
#include <gtest/gtest.h>

#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// Builds an ID3v2.4 TXXX frame by hand: encoding byte 0, the description, its closing NUL, then
// the values with no NUL after them. A NUL inside values separates one value from the next, so
// callers must pass a string with an explicit length.
Bytes user_text(std::string_view description, std::string_view values) {
  return frame(4, "TXXX", join({{0}, bytes_of(description), {0}, bytes_of(values)}));
}

// The lookup ignores case, and every value of the frame becomes an item of its own. "ARTIST" is
// neither empty nor four characters long, yet it stays under TXXX because no key goes by that
// description.
TEST(Id3v2Generic, UserTextMapsByDescriptionUnlessEmptyOrFourCharacters) {
  struct Case {
    std::string description;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"ARTISTS", {"TrackArtists=A", "TrackArtists=B"}},
      {"artists", {"TrackArtists=A", "TrackArtists=B"}},
      {"Artists", {"TrackArtists=A", "TrackArtists=B"}},
      {"", {"TXXX=A", "TXXX=B"}},
      {"TIT2", {"TXXX=A", "TXXX=B"}},  // four characters: never a frame ID
      {"TRCK", {"TXXX=A", "TXXX=B"}},
      {"ARTIST", {"TXXX=A", "TXXX=B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // The length 3 keeps the part after the NUL; a bare literal would end at "A" and the second
    // value would never be tested.
    const GenericTag generic =
        parse(tag(4, user_text(c.description, std::string("A\0B", 3))))->to_generic();
    EXPECT_EQ(item_texts(generic), c.items);
    // The item carries the description as stored, in its own case, even where it has already
    // chosen the key.
    EXPECT_EQ(generic.items[0].description, c.description);
  }
}

// A COMM frame without description is the plain comment, in any language;
// one with a description a described comment.
TEST(Id3v2Generic, CommentFramesGiveCommentItemsInFrameOrder) {
  // The third frame has a language of three NULs and two values. The fourth is UTF-16 (encoding
  // byte 1), so its description ends with two zero bytes rather than one.
  const Bytes body = join({
      frame(4, "TIT2", latin1_text("T")),
      frame(4, "COMM", join({{0}, bytes_of("eng"), bytes_of("Note"), {0}, bytes_of("first")})),
      frame(4, "COMM", join({{0}, {0, 0, 0}, {0}, bytes_of(std::string("second\0third", 12))})),
      frame(4, "COMM",
            join({{1}, bytes_of("deu"), utf16("d", true), {0, 0}, utf16("vierte", true)})),
  });
  const GenericTag generic = parse(tag(4, body))->to_generic();
  EXPECT_EQ(item_texts(generic),
            (std::vector<std::string>{"TrackTitle=T", "DescribedComment=first", "Comment=second",
                                      "Comment=third", "DescribedComment=vierte"}));
  // Item 0 is the title. Items 2 and 3 both come from the third frame, so the described UTF-16
  // comment is item 4.
  EXPECT_EQ(generic.items[1].language, "eng");
  EXPECT_EQ(generic.items[1].description, "Note");
  EXPECT_EQ(generic.items[2].language, std::string(3, '\0'));
  EXPECT_EQ(generic.items[2].description, "");
  EXPECT_EQ(generic.items[4].description, "d");
}

// iTunes writes its volume figures (iTunNORM) and gapless data (iTunSMPB) as
// COMM frames, usually before the real comment.
TEST(Id3v2Generic, ITunesMachineCommentsAreNoComments) {
  struct Case {
    std::string description;
    std::string item;
  };
  // The prefix "iTun" alone is enough to turn a comment into an unknown COMM item. It must match
  // in case and stand at the very start: "itunnorm" and the name with a leading space remain
  // described comments.
  const Case cases[] = {
      {"iTunNORM", "COMM= 00000A1B"},
      {"iTunSMPB", "COMM= 00000A1B"},
      {"iTun", "COMM= 00000A1B"},
      {"itunnorm", "DescribedComment= 00000A1B"},
      {" iTunNORM", "DescribedComment= 00000A1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Bytes body = join({
        frame(4, "COMM",
              join({{0}, bytes_of("eng"), bytes_of(c.description), {0}, bytes_of(" 00000A1B")})),
        frame(4, "COMM", join({{0}, bytes_of("eng"), {0}, bytes_of("real")})),
    });
    const GenericTag generic = parse(tag(4, body))->to_generic();
    EXPECT_EQ(item_texts(generic), (std::vector<std::string>{c.item, "Comment=real"}));
    EXPECT_EQ(generic.items[0].description, c.description);
  }
}

TEST(Id3v2Generic, GenresAreResolved) {
  struct Case {
    std::string stored;
    std::vector<std::string> genres;
  };
  // A number resolves up to 191 and with at most three digits: "017" is Rock, while "0017" and 192
  // stay text. Leading "(n)" groups are taken off one by one, so "(17)(18)Eurodisco" gives three
  // genres. A doubled "((" stands for one literal bracket, and an unknown number such as "(255)"
  // loses its brackets. "RX" and "CR" count in upper case only. Empty text still gives one empty
  // genre.
  const Case cases[] = {
      {"(17)", {"Rock"}},
      {"17", {"Rock"}},
      {"Rock", {"Rock"}},
      {"RX", {"Remix"}},
      {"CR", {"Cover"}},
      {"(RX)", {"Remix"}},
      {"192", {"192"}},
      {"191", {"Psybient"}},
      {"0", {"Blues"}},
      {"+17", {"Rock"}},
      {"017", {"Rock"}},
      {"0017", {"0017"}},
      {"(17)Eurodisco", {"Rock", "Eurodisco"}},
      {"(17)(18)", {"Rock", "Techno"}},
      {"(17)(18)Eurodisco", {"Rock", "Techno", "Eurodisco"}},
      {"(255)", {"255"}},
      {"((Live)", {"(Live)"}},
      {"(17)((Live)", {"Rock", "(Live)"}},
      {"(Live) Set", {"(Live) Set"}},
      {"(17", {"(17"}},
      {"()", {"()"}},
      {"rx", {"rx"}},
      {std::string("17\0RX\0Synthwave", 15), {"Rock", "Remix", "Synthwave"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<std::string> items;
    for (const std::string& genre : c.genres) items.push_back("Genre=" + genre);
    EXPECT_EQ(items_of(tag(4, frame(4, "TCON", latin1_text(c.stored)))), items);
  }
}

TEST(Id3v2Generic, TrackAndDiscSplitIntoNumberAndTotal) {
  struct Case {
    std::string stored;
    std::vector<std::string> items;  // for TRCK
  };
  // The text is split at the first slash only, so "3/12/5" has the total "12/5", and white space
  // around both parts is dropped. No slash means no total item, but a slash with nothing after it
  // gives an empty one. A NUL can separate number and total as well; in "3/12" followed by NUL and
  // "5", the last value is ignored. The literals are broken in two because "\05" and "\xA04" would
  // each be read as a single escape.
  const Case cases[] = {
      {"3/12", {"TrackNumber=3", "TrackTotal=12"}},
      {"03", {"TrackNumber=03"}},
      {"/12", {"TrackNumber=", "TrackTotal=12"}},
      {"7 / 9", {"TrackNumber=7", "TrackTotal=9"}},
      {"x", {"TrackNumber=x"}},
      {"3/", {"TrackNumber=3", "TrackTotal="}},
      {"3/12/5", {"TrackNumber=3", "TrackTotal=12/5"}},
      {std::string("3\0 12", 5), {"TrackNumber=3", "TrackTotal=12"}},
      {std::string("3/12\0"
                   "5",
                   6),
       {"TrackNumber=3", "TrackTotal=12"}},
      {"\xA0"
       "4 ",
       {"TrackNumber=4"}},  // NO-BREAK SPACE is white space too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(items_of(tag(4, frame(4, "TRCK", latin1_text(c.stored)))), c.items);
  }
  EXPECT_EQ(items_of(tag(4, frame(4, "TPOS", latin1_text("1/2")))),
            (std::vector<std::string>{"DiscNumber=1", "DiscTotal=2"}));
}

// In the expected texts "=" marks a text value and "->" a URL. The PRIV frame adds no item, so
// frame and item positions differ after it: "Solo" is item 3 but comes from frame 4.
TEST(Id3v2Generic, OtherTextFramesAndUrlsAreUnknownKeysAndBinaryFramesGiveNoItem) {
  const Bytes body = join({
      frame(4, "TSSE", latin1_text("LAME")),
      frame(4, "WOAR", bytes_of("http://artist")),
      frame(4, "WXXX", join({{0}, bytes_of("shop"), {0}, bytes_of("http://shop")})),
      frame(4, "PRIV", bytes_of(std::string("owner\0\x01\x02", 8))),
      frame(4, "TPE1", latin1_text(std::string("Solo\0Duo", 8))),
  });
  auto parsed = parse(tag(4, body));
  const GenericTag generic = parsed->to_generic();
  EXPECT_EQ(item_texts(generic),
            (std::vector<std::string>{"TSSE=LAME", "WOAR->http://artist", "WXXX->http://shop",
                                      "TrackArtist=Solo", "TrackArtist=Duo"}));
  EXPECT_EQ(generic.items[2].description, "shop");
  // The private frame is kept as it was stored.
  const id3v2::Frame& priv = parsed->frames()[3];
  EXPECT_EQ(priv.id, "PRIV");
  // The raw bytes are the frame's body without its header, including the NUL and the control bytes
  // after the owner.
  EXPECT_EQ(Bytes(priv.raw.span().begin(), priv.raw.span().end()),
            bytes_of(std::string("owner\0\x01\x02", 8)));
}

// Builds an ID3v2.3 APIC frame. The MIME type ends with one NUL in any encoding, but the
// description must bring its own terminator, since that depends on the encoding: one zero byte for
// 0, two for 1.
Bytes apic(uint8_t encoding, std::string_view mime, uint8_t type, const Bytes& description,
           const Bytes& data) {
  return frame(3, "APIC", join({{encoding}, bytes_of(mime), {0}, {type}, description, data}));
}

TEST(Id3v2Generic, PicturesKeepTypeMimeDescriptionAndBytesInFrameOrder) {
  // The FF 00 pair and the zero bytes must come back untouched, as neither may be taken for a
  // terminator or an escape.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0x00, 0x00, 0xD9};
  const Bytes body = join({
      apic(0, "image/png", 8, join({bytes_of("artist"), {0}}), {1, 2}),
      apic(0, "IMAGE/JPG", 3, {0}, jpeg),
      apic(1, "", 200, join({utf16("u", true), {0, 0}}), {}),
      apic(0, "image/webp", 0, {0}, {9}),
  });
  const GenericTag generic = parse(tag(3, body))->to_generic();
  ASSERT_EQ(generic.pictures.size(), 4u);
  EXPECT_EQ(generic.pictures[0],
            (Picture{8, MimeType::known(MimeType::Kind::Png), "artist", {1, 2}}));
  // "IMAGE/JPG" is recognised in spite of its case and short form, and an empty description is
  // reported as none.
  EXPECT_EQ(generic.pictures[1],
            (Picture{3, MimeType::known(MimeType::Kind::Jpeg), std::nullopt, jpeg}));
  // An empty MIME type becomes nullopt, while the unusual type 200 and the empty picture data are
  // kept as they are.
  EXPECT_EQ(generic.pictures[2], (Picture{200, std::nullopt, "u", {}}));
  EXPECT_EQ(generic.pictures[3].mime->name(), "image/webp");
  EXPECT_TRUE(generic.items.empty());
}

TEST(Id3v2Generic, Version22PictureFormats) {
  struct Case {
    const char* format;
    std::optional<MimeType> mime;  // nullopt: the frame is skipped
  };
  const Case cases[] = {
      {"JPG", MimeType::known(MimeType::Kind::Jpeg)},
      {"PNG", MimeType::known(MimeType::Kind::Png)},
      {"jpg", MimeType::known(MimeType::Kind::Jpeg)},
      {"BMP", std::nullopt},
      {"-->", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A 2.2 PIC frame has a three-character format with no terminator in place of the MIME type.
    // After it come picture type 3, an empty description and two data bytes.
    const Bytes pic = frame(2, "PIC", join({{0}, bytes_of(c.format), {3}, {0}, {7, 7}}));
    auto parsed = parse(tag(2, pic));
    const GenericTag generic = parsed->to_generic();
    if (c.mime) {
      ASSERT_EQ(generic.pictures.size(), 1u);
      EXPECT_EQ(generic.pictures[0], (Picture{3, c.mime, std::nullopt, {7, 7}}));
      // The MIME type is found without regard to case, but the frame's fields keep the format as
      // written, so "jpg" stays lower case.
      const auto& fields = std::get<id3v2::PictureFields>(parsed->frames()[0].fields);
      EXPECT_EQ(fields.image_format, c.format);
    } else {
      EXPECT_TRUE(generic.pictures.empty());
      // A format that is not supported costs only the picture: the frame stays in the list, marked
      // damaged.
      EXPECT_EQ(parsed->frames()[0].state, id3v2::FrameState::Damaged);
    }
  }
}

TEST(Id3v2Generic, PicturesAreLeftOutWhenNotRead) {
  ReadOptions options;
  options.read_pictures = false;
  auto parsed = parse(tag(3, apic(0, "image/png", 3, {0}, {1})), options);
  EXPECT_TRUE(parsed->to_generic().pictures.empty());
  // The option affects the pictures of the generic view; the APIC frame itself is still listed.
  EXPECT_EQ(parsed->frames().size(), 1u);
}

}  // namespace
}  // namespace tagsmith::engine::testing
