// Tags written by real taggers (eyeD3, id3lib's id3v2, mutagen), read from
// the start of the committed fixtures.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// Parses whole fixture files, with audio following the tag, and compares version, items and
// pictures with what the taggers stored. Items come in the order of the frames, which differs
// between taggers, so the expected lists follow each file. One frame can give two items, as TRCK
// does for number and total.
TEST(Id3v2Fixtures, TagsOfRealTaggersRead) {
  struct Case {
    const char* fixture;
    uint8_t major;
    std::vector<std::string> items;
    // Pictures are counted apart because they are not among the items.
    size_t pictures;
  };
  const Case cases[] = {
      {"mp3/v23-utf16-by-eyed3.mp3",
       3,
       {"TrackTitle=Größe ♫", "AlbumArtist=X, Y", "TrackArtists=Ünï, Cödé",
        "RecordingDate=2004-11-23"},
       1},
      {"mp3/v24-by-eyed3.mp3",
       4,
       {"Comment=Eye comment", "AlbumTitle=Eye Album", "Genre=Blues", "RecordingDate=2005-07-14",
        "TrackTitle=Eye Title", "TrackArtist=Eye Artist", "AlbumArtist=Eye Band", "DiscNumber=01",
        "DiscTotal=03", "TrackNumber=02", "TrackTotal=08", "TrackArtists=Eye A, Eye B"},
       1},
      {"mp3/v23-and-id3v1-by-id3v2-tool.mp3",
       3,
       {"TrackTitle=Tool Title", "AlbumTitle=Tool Album", "RecordingDate=1998", "Genre=Rock",
        "TrackNumber=5", "TrackTotal=9", "Comment=Tool comment"},
       0},
      {"mp3/v24-four-encodings.mp3",
       4,
       {"TrackTitle=Café", "AlbumTitle=Ålbum ♫", "Genre=Ωmega", "AlbumArtist=Zoë", "Comment=日本語",
        "TrackArtists=Ünï", "TrackArtists=Ω"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto parsed = parse(fixture_bytes(c.fixture));
    EXPECT_EQ(parsed->header().major, c.major);
    const GenericTag generic = parsed->to_generic();
    // The comparison includes order and repeats: the file with four encodings has two TrackArtists
    // values, and both must appear.
    EXPECT_EQ(item_texts(generic), c.items);
    EXPECT_EQ(generic.pictures.size(), c.pictures);
  }
}

TEST(Id3v2Fixtures, EyeD3FrontCoverIsTheJpegFixture) {
  const GenericTag generic = parse(fixture_bytes("mp3/v24-by-eyed3.mp3"))->to_generic();
  ASSERT_EQ(generic.pictures.size(), 1u);
  // Compares type, MIME type, description and every data byte; the embedded image must equal the
  // separate JPEG file.
  EXPECT_EQ(generic.pictures[0], (Picture{3, MimeType::known(MimeType::Kind::Jpeg), "eye front",
                                          fixture_bytes("misc/blue-8x8.jpg")}));
}

}  // namespace
}  // namespace tagsmith::engine::testing
