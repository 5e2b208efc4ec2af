// The view a read takes once (pictures moved out of the model) equals the
// view that copies them, for pictures of both kinds: picture blocks and
// METADATA_BLOCK_PICTURE fields.
#include <gtest/gtest.h>

#include "engine/flac/flac_file.h"
#include "engine/io/memory_stream.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

TEST(IntoGeneric, MovingThePicturesGivesTheSameViewAsCopyingThem) {
  for (const char* file : {"flac/pictures-back-artist-front-front.flac",
                           "flac/comment-field-picture.flac", "flac/full-tags.flac"}) {
    SCOPED_TRACE(file);
    MemoryStream stream(testing::fixture_bytes(file));
    auto result = read_flac_file(stream, {});
    ASSERT_TRUE(result) << result.error().text();
    std::unique_ptr<NativeTag> tag = result->take(TagFormat::VorbisComments);
    ASSERT_NE(tag, nullptr);
    const GenericTag copied = tag->to_generic();
    ASSERT_FALSE(copied.pictures.empty());
    const GenericTag moved = std::move(*tag).into_generic();
    EXPECT_EQ(moved.items, copied.items);
    EXPECT_EQ(moved.pictures, copied.pictures);
  }
}

}  // namespace
}  // namespace tagsmith::engine
