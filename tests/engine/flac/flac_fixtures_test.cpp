// Files written by flac and metaflac (and an ID3v2 tagger), read whole.
#include <gtest/gtest.h>

#include "engine/flac/flac_file.h"
#include "engine/io/memory_stream.h"
#include "engine/vorbis/vorbis_comments.h"
#include "support/fixtures.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using testing::summary_of;

// The order of `vorbis` matters: the whole list is compared at once, items and pictures together.
struct FixtureCase {
  std::string file;
  std::vector<std::string> vorbis;  // the Vorbis comment tag's summary
};

TEST(FlacFixtures, RealFilesReadAsTheirEncodersWroteThem) {
  // The first title is split into two literals because a hex escape takes as many hex digits as
  // follow it: without the break, the "e" after \x9F would become part of the escape. The last two
  // cases are edges: pictures without a comment block still make a tag, and a comment block with
  // nothing but a vendor makes a tag whose summary is empty.
  const FixtureCase cases[] = {
      {"flac/full-tags.flac",
       {"TrackTitle=Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln \xE2\x98\x83",
        "TrackArtist=Solo Artist", "TrackArtists=Alpha, Beta", "TrackArtists=Gamma",
        "AlbumTitle=Test Album", "RecordingDate=2004-06-01", "Genre=Jazz", "TrackNumber=3",
        "TrackTotal=12", "DiscNumber=1", "DiscTotal=2", "AlbumArtist=Album Artist",
        "Comment=First comment", "Comment=Second comment", "picture 3 image/png Front cover 96"}},
      {"flac/tracknumber-slash-total.flac",
       {"TrackNumber=3", "TrackTotal=12", "DiscNumber=1", "DiscTotal=2"}},
      {"flac/totaltracks-totaldiscs.flac",
       {"TrackNumber=4", "TrackTotal=9", "DiscNumber=2", "DiscTotal=3"}},
      {"flac/pictures-back-artist-front-front.flac",
       {"TrackTitle=Pictures", "picture 4 image/jpeg Back side 207", "picture 8 image/png - 94",
        "picture 3 image/png - 96", "picture 3 image/jpeg Second front 207"}},
      {"flac/picture-mime-and-type-codes.flac",
       {"TrackTitle=Odd pictures", "picture 20 image/webp Logo 96", "picture 3 image/jpeg - 207",
        "picture 200 image/png - 94"}},
      {"flac/pictures-no-comment-block.flac", {"picture 3 image/png - 96"}},
      {"flac/vendor-only.flac", {}},
  };
  for (const FixtureCase& c : cases) {
    const auto bytes = testing::fixture_bytes(c.file);
    SpanStream stream(bytes);
    auto result = read_flac_file(stream, {});
    ASSERT_TRUE(result) << c.file << ": " << result.error().text();
    // This holds for the vendor-only file as well, so an empty summary there means an empty tag
    // and not a missing one.
    ASSERT_EQ(result->tags.size(), 1u) << c.file;
    EXPECT_EQ(summary_of(result->tags[0]->to_generic()), c.vorbis) << c.file;
  }
}

// The counterpart of the vendor-only case: here there is no comment block at all, and the tag list
// stays empty.
TEST(FlacFixtures, AFileWithoutCommentOrPicturesHasNoTag) {
  const auto bytes = testing::fixture_bytes("flac/no-comment-block.flac");
  SpanStream stream(bytes);
  auto result = read_flac_file(stream, {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->tags.empty());
}

// Both tags carry a title, and the two differ, so the checks show that neither tag's values
// replace or leak into the other's.
TEST(FlacFixtures, ALeadingId3v2TagComesFirstAndTheCommentsAfterIt) {
  const auto bytes = testing::fixture_bytes("flac/id3v2-leading.flac");
  SpanStream stream(bytes);
  auto result = read_flac_file(stream, {});
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_EQ(result->tags.size(), 2u);
  EXPECT_EQ(result->tags[0]->format(), TagFormat::Id3v2);
  EXPECT_EQ(result->tags[0]->to_generic().first(ItemKey::TrackTitle)->value,
            ItemValue(TextValue{"ID3 title"}));
  EXPECT_EQ(summary_of(result->tags[1]->to_generic()),
            std::vector<std::string>{"TrackTitle=FLAC title"});
}

TEST(FlacFixtures, NewPicturesGetTheDimensionsMetaflacReadFromTheSameImages) {
  const auto bytes = testing::fixture_bytes("flac/pictures-back-artist-front-front.flac");
  SpanStream stream(bytes);
  auto result = read_flac_file(stream, {});
  ASSERT_TRUE(result);
  // The file has no other tag, so the Vorbis comments are at index 0; the cast gives access to the
  // stored picture blocks, which the generic tag does not show in full.
  const auto* comments = dynamic_cast<const VorbisComments*>(result->tags[0].get());
  ASSERT_NE(comments, nullptr);
  ASSERT_EQ(comments->block_pictures().size(), 4u);
  for (const FlacPicture& stored : comments->block_pictures()) {
    // Only the image bytes are handed over. Width, height, colour depth and palette size must
    // therefore be worked out from the image data itself, and the values stored in the file serve
    // as the reference. The four pictures cover both PNG and JPEG.
    Picture picture;
    picture.data = stored.data;
    const FlacPicture made = flac_picture_from(picture);
    EXPECT_EQ(made.width, stored.width);
    EXPECT_EQ(made.height, stored.height);
    EXPECT_EQ(made.colour_depth, stored.colour_depth);
    EXPECT_EQ(made.indexed_colours, stored.indexed_colours);
  }
}

}  // namespace
}  // namespace tagsmith::engine
