// The WavPack fixtures: encoder output tagged by the encoder itself, and an
// APEv1 tag added from its published layout.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/ape/ape_model.h"
#include "engine/io/memory_stream.h"
#include "engine/wavpack/wavpack_file.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using testing::FixtureCase;

// Reads stored WavPack fixtures and compares the tags found with what each file is known to hold.
// Every test loads its files through read_fixture; the first works through a table of expected
// formats and texts, while the other two look closer, one at the generic form of items that are
// not text, the other at the native APE tag with its version, header and item types.
Result<ReadResult> read_fixture(const char* path) {
  MemoryStream stream(testing::fixture_bytes(path));
  return read_wavpack_file(stream, ReadOptions{});
}

TEST(WavPackFixtures, ReadAsTagged) {
  // An empty value list, as for DiscTotal, expects no value for that key. "Wv One, Wv Two" stays
  // one artist, not split at the comma, while the two album artist values are both kept, in order.
  // In the 131-byte tags "TAG" starts at byte 3 of "APETAGEX", and 131 - 3 = 128 is the distance
  // from the end at which an ID3v1 tag begins; 130 and 132 are the neighbours that miss it.
  const FixtureCase cases[] = {
      {"wv/tags.wv",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"WavPack Title"}},
        {TagFormat::Ape, ItemKey::TrackArtists, {"Wv One, Wv Two"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {"1"}},
        {TagFormat::Ape, ItemKey::TrackTotal, {"4"}},
        {TagFormat::Ape, ItemKey::DiscNumber, {"2"}},
        {TagFormat::Ape, ItemKey::DiscTotal, {}}}},
      {"wv/album-artist-both-keys.wv",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::AlbumArtist, {"Spaced Key", "Joined Key"}}}},
      {"wv/apev1-footer-only.wv",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"Version one"}},
        {TagFormat::Ape, ItemKey::TrackNumber, {"6"}},
        {TagFormat::Ape, ItemKey::TrackTotal, {"7"}}}},
      {"wv/no-tag.wv", {}, {}},
      // APE tags that end the file, the 131-byte ones with the "TAG" of their
      // header 128 bytes before the end: no ID3v1 tag there.
      {"wv/ape-tag-130-bytes.wv", {TagFormat::Ape}, {}},
      {"wv/ape-tag-131-bytes.wv", {TagFormat::Ape}, {}},
      {"wv/ape-tag-132-bytes.wv", {TagFormat::Ape}, {}},
      {"wv/kid3-131-byte-tag.wv",
       {TagFormat::Ape},
       {{TagFormat::Ape, ItemKey::TrackTitle, {"A tag of 131 bytes"}},
        {TagFormat::Ape, ItemKey::TrackArtist, {"Kid"}}}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = read_fixture(c.path);
    // A failed read leaves the whole test, so the fixtures after it are not tried.
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::WavPack);
    testing::expect_fixture(*result, c);
  }
}

TEST(WavPackFixtures, NonTextValuesUnderTextKeys) {
  auto result = read_fixture("wv/non-text-items.wv");
  ASSERT_TRUE(result) << result.error().text();
  const GenericTag tag = result->find(TagFormat::Ape)->to_generic();
  // Binary data under a text key must not turn into a picture.
  EXPECT_TRUE(tag.pictures.empty());
  const TagItem* title = tag.first(ItemKey::TrackTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(std::holds_alternative<BinaryValue>(title->value));
  const TagItem* album = tag.first(ItemKey::AlbumTitle);
  ASSERT_NE(album, nullptr);
  // Variants are equal only when they hold the same alternative, so plain text with this same
  // address would fail here.
  EXPECT_EQ(album->value, ItemValue(LocatorValue{"http://example.com/b"}));
  const TagItem* artists = tag.first(ItemKey::TrackArtists);
  ASSERT_NE(artists, nullptr);
  EXPECT_EQ(artists->value, ItemValue(LocatorValue{"http://example.com/a"}));
  // The ordinary text item still has to come through next to the others.
  EXPECT_EQ(testing::texts_of(*result, TagFormat::Ape, ItemKey::Comment),
            std::vector<std::string>{"Text beside them"});
}

TEST(WavPackFixtures, TagVersionsAndTheBinaryCover) {
  auto v1 = read_fixture("wv/apev1-footer-only.wv");
  ASSERT_TRUE(v1);
  // The cast to a reference throws if the tag found is not an ApeTag, so it checks the native type
  // as well.
  EXPECT_EQ(dynamic_cast<const ApeTag&>(*v1->find(TagFormat::Ape)).version(), ApeVersion::V1);

  auto v2 = read_fixture("wv/tags.wv");
  ASSERT_TRUE(v2);
  // This refers into v2, which has to outlive it.
  const auto& tag = dynamic_cast<const ApeTag&>(*v2->find(TagFormat::Ape));
  EXPECT_EQ(tag.version(), ApeVersion::V2);
  EXPECT_TRUE(tag.has_header());
  const auto cover = std::find_if(tag.items().begin(), tag.items().end(), [](const ApeItem& item) {
    return item.key == "Cover Art (Front)";
  });
  // Stops the test before the end iterator would be dereferenced below.
  ASSERT_NE(cover, tag.items().end());
  EXPECT_EQ(cover->type, ApeItemType::Binary);
}

}  // namespace
}  // namespace tagsmith::engine
