// The implicit conversions: ID3v2.2 frames read as their ID3v2.3/2.4
// counterparts, and ID3v2.3 frames that ID3v2.4 replaced.
#include <gtest/gtest.h>

#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// Builds small ID3v2.2 and ID3v2.3 tags byte by byte, parses them and compares the generic items,
// and sometimes the frames themselves, with what the newer frame IDs would give. Two kinds of
// conversion are covered: one ID exchanged for another, and several date frames folded into a
// single value. Each parsed frame carries both the ID found in the tag and the ID it is read as,
// so a conversion changes the reading without losing the stored form. Conversions depend on the
// tag version and on a read option; the last test turns to the cases where neither the version nor
// the option lets them happen.
TEST(Id3v2Conversions, Version22FramesReadAsTheirCounterparts) {
  struct Case {
    const char* v22;
    const char* v24;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"TT2", "TIT2", {"TrackTitle=v"}},    {"TP1", "TPE1", {"TrackArtist=v"}},
      {"TP2", "TPE2", {"AlbumArtist=v"}},   {"TAL", "TALB", {"AlbumTitle=v"}},
      {"TYE", "TDRC", {"RecordingDate=v"}}, {"TOR", "TDOR", {"OriginalReleaseDate=v"}},
      {"TCO", "TCON", {"Genre=v"}},         {"TRK", "TRCK", {"TrackNumber=v"}},
      {"TPA", "TPOS", {"DiscNumber=v"}},    {"TCM", "TCOM", {"TCOM=v"}},
      {"TCP", "TCMP", {"TCMP=v"}},          {"TZZ", "TZZ", {"TZZ=v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v22);
    auto parsed = parse(tag(2, frame(2, c.v22, latin1_text("v"))));
    EXPECT_EQ(item_texts(parsed->to_generic()), c.items);
    // The stored ID keeps its three characters while id holds the counterpart. TZZ has no
    // counterpart, so both stay TZZ and the item is named after the frame.
    EXPECT_EQ(parsed->frames()[0].stored_id, c.v22);
    EXPECT_EQ(parsed->frames()[0].id, c.v24);
  }
}

TEST(Id3v2Conversions, Version22UserTextCommentUrlAndPicture) {
  const Bytes body = join({
      frame(2, "TXX", join({{0}, bytes_of(std::string("ARTISTS\0A", 9))})),
      frame(2, "COM", join({{0}, bytes_of("eng"), {0}, bytes_of("c")})),
      frame(2, "WAR", bytes_of("http://a")),
      frame(2, "PIC", join({{0}, bytes_of("PNG"), {3}, bytes_of("d"), {0}, {1, 2, 3}})),
  });
  auto parsed = parse(tag(2, body));
  const GenericTag generic = parsed->to_generic();
  // The picture yields no item here; it appears only in generic.pictures.
  EXPECT_EQ(item_texts(generic),
            (std::vector<std::string>{"TrackArtists=A", "Comment=c", "WOAR->http://a"}));
  ASSERT_EQ(generic.pictures.size(), 1u);
  EXPECT_EQ(generic.pictures[0].mime, MimeType::known(MimeType::Kind::Png));
  EXPECT_EQ(generic.pictures[0].description, "d");
  EXPECT_EQ(generic.pictures[0].data, (Bytes{1, 2, 3}));
}

TEST(Id3v2Conversions, YearDateAndTimeBecomeOneRecordingDate) {
  struct Case {
    const char* name;
    // Frame ID and text, in the order the frames stand in the tag.
    std::vector<std::pair<const char*, const char*>> frames;
    std::vector<std::string> items;
  };
  // TDAT is day then month and TIME is hour then minute, so 2004, 0305 and 1412 give
  // 2004-05-03T14:12. A part is merged only onto a usable larger one: time needs a date, a date
  // needs a four-digit year. What cannot be merged stays an item under its own ID, so no value is
  // lost.
  const Case cases[] = {
      {"year, date and time",
       {{"TYER", "2004"}, {"TDAT", "0305"}, {"TIME", "1412"}},
       {"RecordingDate=2004-05-03T14:12"}},
      {"in any order",
       {{"TIME", "1412"}, {"TDAT", "0305"}, {"TYER", "2004"}},
       {"RecordingDate=2004-05-03T14:12"}},
      {"year and date", {{"TYER", "2004"}, {"TDAT", "0305"}}, {"RecordingDate=2004-05-03"}},
      {"time needs a date",
       {{"TYER", "2004"}, {"TIME", "1412"}},
       {"RecordingDate=2004", "TIME=1412"}},
      {"a date that is not four digits",
       {{"TYER", "2004"}, {"TDAT", "35"}},
       {"RecordingDate=2004", "TDAT=35"}},
      {"a year that is not four digits",
       {{"TYER", "99"}, {"TDAT", "0305"}},
       {"RecordingDate=99", "TDAT=0305"}},
      {"date without year", {{"TDAT", "0305"}}, {"TDAT=0305"}},
      {"a second year stays a date of its own",
       {{"TYER", "2004"}, {"TYER", "2005"}},
       {"RecordingDate=2004", "RecordingDate=2005"}},
      {"original year", {{"TORY", "1999"}}, {"OriginalReleaseDate=1999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body;
    for (const auto& [id, value] : c.frames) body = join({body, frame(3, id, latin1_text(value))});
    EXPECT_EQ(items_of(tag(3, body)), c.items);
  }
}

TEST(Id3v2Conversions, MergedFramesAllReadAsTheRecordingDate) {
  // The title between the two date frames shows that merging does not need neighbours, and makes
  // the expected indices 0 and 2.
  const Bytes body =
      join({frame(3, "TYER", latin1_text("2004")), frame(3, "TIT2", latin1_text("T")),
            frame(3, "TDAT", latin1_text("0305"))});
  auto parsed = parse(tag(3, body));
  // Replacing the date later must remove the day and month with the year.
  EXPECT_EQ(parsed->frames_reading_as(ItemKey::RecordingDate), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(parsed->frames()[2].state, id3v2::FrameState::MergedIntoDate);
  EXPECT_EQ(parsed->frames()[2].stored_id, "TDAT");
}

TEST(Id3v2Conversions, InvolvedPeopleListBecomesTipl) {
  const Bytes ipls = frame(3, "IPLS", latin1_text(std::string("producer\0P", 10)));
  auto parsed = parse(tag(3, ipls));
  EXPECT_EQ(parsed->frames()[0].id, "TIPL");
  EXPECT_EQ(item_texts(parsed->to_generic()),
            (std::vector<std::string>{"TIPL=producer", "TIPL=P"}));
}

TEST(Id3v2Conversions, Version24TagsAndDisabledConversionsKeepTheStoredIds) {
  // The default options are in force here, so it is the tag version alone that leaves TYER
  // unconverted.
  EXPECT_EQ(items_of(tag(4, frame(4, "TYER", latin1_text("2004")))),
            std::vector<std::string>{"TYER=2004"});
  ReadOptions off;
  off.implicit_conversions = false;
  EXPECT_EQ(items_of(tag(3, join({frame(3, "TYER", latin1_text("2004")),
                                  frame(3, "TDAT", latin1_text("0305"))})),
                     off),
            (std::vector<std::string>{"TYER=2004", "TDAT=0305"}));
  // With conversions off even the genre stays the literal "(17)", and the TXX item is named by its
  // frame ID instead of by its description ARTISTS.
  EXPECT_EQ(
      items_of(tag(2, join({frame(2, "TT2", latin1_text("T")), frame(2, "TCO", latin1_text("(17)")),
                            frame(2, "TXX", latin1_text(std::string("ARTISTS\0A", 9)))})),
               off),
      (std::vector<std::string>{"TT2=T", "TCO=(17)", "TXX=A"}));
}

}  // namespace
}  // namespace tagsmith::engine::testing
