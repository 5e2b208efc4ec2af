// The Monkey's Audio fixtures: minimal streams tagged by a real tagger.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/io/memory_stream.h"
#include "engine/mac/mac_file.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using testing::FixtureCase;

TEST(MacFixtures, ReadAsTagged) {
  // Each case gives a path, the formats in file order and the texts expected under each key. Track
  // and disc positions are expected as separate number and total keys. The three last cases name
  // no texts; what matters there is that Ape is the sole format. "TAG" sits at offset 3 of
  // "APETAGEX", so in a 131-byte tag it lies 131 - 3 = 128 bytes before the end, where an ID3v1
  // tag would begin. The 130 and 132-byte tags shift it by one byte either way.
  const FixtureCase cases[] = {
      {"ape/v3990-tags.ape",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"APE Title"}},
        {TagFormat::Ape, ItemKey::TrackArtist, {"Single"}},
        {TagFormat::Ape, ItemKey::TrackArtists, {"Ape One, Ape Two"}},
        {TagFormat::Ape, ItemKey::AlbumArtist, {"APE Band"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {"3"}},
        {TagFormat::Ape, ItemKey::TrackTotal, {"12"}},
        {TagFormat::Ape, ItemKey::DiscNumber, {"1"}},
        {TagFormat::Ape, ItemKey::DiscTotal, {"2"}},
        {TagFormat::Ape, ItemKey::Year, {"1998"}}}},
      {"ape/v3950-old-layout.ape",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"Old layout"}},
        {TagFormat::Ape, ItemKey::AlbumArtist, {"Old Band"}},
        {TagFormat::Ape, ItemKey::Year, {"2001-02-03"}}}},
      {"ape/id3v2-leading.ape",
       {TagFormat::Id3v2, TagFormat::Ape},
       {{TagFormat::Id3v2, ItemKey::TrackTitle, {"ID3 title"}},
        {TagFormat::Ape, ItemKey::TrackTitle, {"APE title"}}}},
      {"ape/apev2-before-id3v1.ape",
       {TagFormat::Ape, TagFormat::Id3v1},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"APE before ID3v1"}},
        {TagFormat::Id3v1, ItemKey::TrackTitle, {"ID3v1 title"}}}},
      // APE tags that end the file, the 131-byte one with the "TAG" of its
      // header 128 bytes before the end: no ID3v1 tag there.
      {"ape/ape-tag-130-bytes.ape", {TagFormat::Ape}, {}},
      {"ape/ape-tag-131-bytes.ape", {TagFormat::Ape}, {}},
      {"ape/ape-tag-132-bytes.ape", {TagFormat::Ape}, {}},
  };
  for (const FixtureCase& c : cases) {
    // Names the fixture in failures raised inside the shared helper, whose own location would not
    // tell which file was read.
    SCOPED_TRACE(c.path);
    MemoryStream stream(testing::fixture_bytes(c.path));
    auto result = read_monkeys_audio_file(stream, ReadOptions{});
    // A failed read ends the test here, since the checks after it need a result; later fixtures
    // are then not tried.
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::Ape);
    testing::expect_fixture(*result, c);
  }
}

}  // namespace
}  // namespace tagsmith::engine
