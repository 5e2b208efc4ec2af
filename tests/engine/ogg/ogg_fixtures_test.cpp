// Files written by oggenc, vorbiscomment, opusenc, speexenc and mutagen.
#include <gtest/gtest.h>

#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_file.h"
#include "support/fixtures.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using testing::summary_of;

using Reader = Result<ReadResult> (*)(ByteStream&, const ReadOptions&);

// One row of the table below. The reader is a plain function pointer because the three Ogg readers
// share one signature, so a fixture for one of them needs a row and no code.
struct FixtureCase {
  std::string file;
  Reader read;
  // Compared as a whole vector, so the order of the lines counts as well as their text.
  std::vector<std::string> summary;
};

TEST(OggFixtures, RealFilesReadAsTheirEncodersWroteThem) {
  const FixtureCase cases[] = {
      {"ogg/tags.ogg",
       read_ogg_vorbis_file,
       {"TrackTotal=11", "TrackArtists=One, Two", "AlbumArtist=Ogg Band", "Comment=Ogg comment",
        "DiscNumber=2", "DiscTotal=2", "TrackTitle=Ogg Title", "TrackArtist=Single Artist",
        "Genre=Rock", "RecordingDate=2010-10-10", "AlbumTitle=Ogg Album", "TrackNumber=7"}},
      {"ogg/metadata-block-picture.ogg",
       read_ogg_vorbis_file,
       {"TrackTitle=Block pictures", "picture 4 image/jpeg Back 207",
        "picture 3 image/png Front 96"}},
      {"ogg/coverart-legacy.ogg",
       read_ogg_vorbis_file,
       {"TrackTitle=Legacy cover", "picture 3 image/jpeg - 207"}},
      {"ogg/chained-streams.ogg", read_ogg_vorbis_file, {"TrackTitle=First stream"}},
      {"opus/encoder-only.opus",
       read_opus_file,
       {"?ENCODER=opusenc from opus-tools 0.2",
        "?ENCODER_OPTIONS=--serial 1 --bitrate 8 --padding 0"}},
      {"opus/tags-and-pictures.opus",
       read_opus_file,
       {"?ENCODER=opusenc from opus-tools 0.2", "TrackTitle=Opus Title", "TrackArtist=Single",
        "AlbumTitle=Opus Album", "RecordingDate=2015-01-02", "Genre=Ambient", "TrackNumber=2",
        "TrackTotal=5", "TrackArtists=Ana, Bo", "AlbumArtist=Opus Band", "Comment=Opus comment",
        "DiscNumber=1", "?ENCODER_OPTIONS=--serial 1 --bitrate 8 --padding 0",
        "picture 4 image/jpeg Back 207", "picture 3 image/png - 96"}},
      {"speex/tags.spx",
       read_speex_file,
       {"TrackTitle=Speex Title", "?author=Speex Author", "AlbumTitle=Speex Album",
        "TrackArtists=Sp One, Sp Two", "RecordingDate=1997", "TrackNumber=9", "Genre=Speech"}},
  };
  for (const FixtureCase& c : cases) {
    const auto bytes = testing::fixture_bytes(c.file);
    SpanStream stream(bytes);
    auto result = c.read(stream, {});
    ASSERT_TRUE(result) << c.file << ": " << result.error().text();
    // An assertion and not an expectation, since the next line indexes the first tag. The chained
    // file must also give a single tag, with the title of its first stream.
    ASSERT_EQ(result->tags.size(), 1u) << c.file;
    EXPECT_EQ(summary_of(result->tags[0]->to_generic()), c.summary) << c.file;
  }
}

// The text is 13 + 700 * 10 = 7013 bytes. Segments hold at most 255 bytes, so the packet takes 28
// of them, laid over two pages. A reader that stopped at the page end, or lost a segment there,
// would return a shorter text.
TEST(OggFixtures, ACommentPacketLaidOverSeveralPagesReadsWhole) {
  const auto bytes = testing::fixture_bytes("ogg/comment-across-pages.ogg");
  SpanStream stream(bytes);
  auto result = read_ogg_vorbis_file(stream, {});
  ASSERT_TRUE(result) << result.error().text();
  const GenericTag tag = result->tags.at(0)->to_generic();
  const TagItem* comment = tag.first(ItemKey::Comment);
  // Stops the test here, because the pointer is dereferenced below.
  ASSERT_NE(comment, nullptr);
  std::string expected = "Long comment ";
  for (int i = 0; i < 700; ++i) expected += "0123456789";
  EXPECT_EQ(*comment->text(), expected);
}

// The damage must fail the whole read and give no partial result. The text starts with the name of
// the format the reader was called for.
TEST(OggFixtures, APageWithABrokenChecksumFailsTheRead) {
  const auto bytes = testing::fixture_bytes("ogg/bad-crc.ogg");
  SpanStream stream(bytes);
  auto result = read_ogg_vorbis_file(stream, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Vorbis: Ogg page checksum mismatch");
}

}  // namespace
}  // namespace tagsmith::engine
