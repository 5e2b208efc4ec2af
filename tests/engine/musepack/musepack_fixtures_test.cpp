// The Musepack fixtures: encoder output (SV8) and a minimal SV7 stream, tagged
// by real taggers.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/io/memory_stream.h"
#include "engine/musepack/musepack_file.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using testing::FixtureCase;

TEST(MusepackFixtures, ReadAsTagged) {
  const FixtureCase cases[] = {
      {"mpc/sv8-tags.mpc",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"APE Title"}},
        {TagFormat::Ape, ItemKey::AlbumArtist, {"APE Band"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {"3"}},
        {TagFormat::Ape, ItemKey::TrackTotal, {"12"}},
        {TagFormat::Ape, ItemKey::Comment, {"APE comment"}}}},
      // Upper-case keys; "/12" and "1 / 2" keep what surrounds the "/".
      {"mpc/sv7-tags.mpc",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"SV7 Title"}},
        {TagFormat::Ape, ItemKey::TrackArtists, {"Upper Keys"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {""}},
        {TagFormat::Ape, ItemKey::TrackTotal, {"12"}},
        {TagFormat::Ape, ItemKey::DiscNumber, {"1 "}},
        {TagFormat::Ape, ItemKey::DiscTotal, {" 2"}}}},
      {"mpc/sv8-id3v2-leading.mpc",
       {TagFormat::Id3v2, TagFormat::Ape},
       {{TagFormat::Id3v2, ItemKey::TrackTitle, {"ID3 title"}},
        {TagFormat::Ape, ItemKey::TrackTitle, {"APE title"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {"4"}},
        {TagFormat::Ape,
         ItemKey::TrackTotal,
         {}}}},  // APE tags that end the file, the 131-byte one with the "TAG" of its
      // header 128 bytes before the end: no ID3v1 tag there.
      {"mpc/ape-tag-130-bytes.mpc", {TagFormat::Ape}, {}},
      {"mpc/ape-tag-131-bytes.mpc", {TagFormat::Ape}, {}},
      {"mpc/ape-tag-132-bytes.mpc", {TagFormat::Ape}, {}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.path);
    MemoryStream stream(testing::fixture_bytes(c.path));
    auto result = read_musepack_file(stream, ReadOptions{});
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::Mpc);
    testing::expect_fixture(*result, c);
  }
}

}  // namespace
}  // namespace tagsmith::engine
