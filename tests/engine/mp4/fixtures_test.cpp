// Real files from ffmpeg, tagged by mutagen and AtomicParsley.
#include <gtest/gtest.h>

#include "read_helpers.h"
#include "support/counting_stream.h"
#include "support/fixtures.h"

namespace tagsmith::engine::mp4::testing {
namespace {

using engine::testing::fixture_bytes;
using Items = std::vector<std::pair<ItemKey, std::string>>;

// Flattens a tag into key and text pairs in their order, so that comparing two lists also catches
// swapped, repeated or extra items. A value without text becomes a marker, which keeps the null
// case from being dereferenced and makes it visible in a failure message.
Items items_of(const GenericTag& tag) {
  Items items;
  for (const TagItem& item : tag.items) {
    items.emplace_back(item.key, item.text() ? *item.text() : "<not text>");
  }
  return items;
}

TEST(Mp4Fixtures, ItemsOfRealFilesInAtomOrder) {
  // Two of the files below must give this same list. A number pair turns into two items, such as 5
  // and 12 for the track, and "Ann, Ben" stays one value instead of being split at the comma.
  const Items full_tags{
      {ItemKey::TrackTitle, "MP4 Title \xE2\x9C\x93"},
      {ItemKey::TrackArtist, "Single"},
      {ItemKey::AlbumTitle, "MP4 Album"},
      {ItemKey::Genre, "Electronic"},
      {ItemKey::TrackNumber, "5"},
      {ItemKey::TrackTotal, "12"},
      {ItemKey::DiscNumber, "1"},
      {ItemKey::DiscTotal, "2"},
      {ItemKey::RecordingDate, "2012-03-04T05:06:07Z"},
      {ItemKey::TrackArtists, "Ann, Ben"},
      {ItemKey::AlbumArtist, "MP4 Band"},
      {ItemKey::Comment, "MP4 comment"},
  };
  struct Case {
    const char* file;
    Items items;
  };
  // A zero part of a pair yields no item: 5 of 0 gives the number alone, and 0 of 0 gives neither
  // part. A freeform item with a foreign mean is still listed, under the Unknown key, rather than
  // dropped.
  const Case cases[] = {
      {"tags-moov-last.m4a", full_tags},
      {"tags-faststart.mp4", full_tags},
      {"trkn-5-of-0.m4a", {{ItemKey::TrackNumber, "5"}}},
      {"trkn-0-of-0.m4a", {{ItemKey::DiscTotal, "3"}}},
      {"gnre-hard-rock.m4a", {{ItemKey::Genre, "Hard Rock"}}},
      {"gnre-rock-and-roll.m4a", {{ItemKey::Genre, "Rock \xE2\x80\x99n\xE2\x80\x99 Roll"}}},
      {"freeform-foreign-mean.m4a",
       {{ItemKey::Unknown, "Nobody"}, {ItemKey::TrackArtists, "Somebody"}}},
      {"empty-ilst.m4a", {}},
      {"meta-without-version.m4a",
       {{ItemKey::TrackTitle, "Bare meta"}, {ItemKey::AlbumArtist, "QuickTime"}}},
      {"mdat-64bit-size.m4a", {{ItemKey::TrackTitle, "Large size"}}},
      {"mdat-size-zero.mp4", {{ItemKey::TrackTitle, "To the end"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto tag = read_generic(fixture_bytes(std::string("m4a/") + c.file));
    EXPECT_EQ(items_of(tag), c.items);
    EXPECT_TRUE(tag.pictures.empty());
  }
}

TEST(Mp4Fixtures, CoverArtKeepsEveryDataAtomWithTheMimeOfItsTypeCode) {
  const auto tag = read_generic(fixture_bytes("m4a/covr-type-codes.m4a"));
  struct Expected {
    const char* picture;
    std::optional<MimeType::Kind> mime;
  };
  // The entries follow the stored order. The same PNG image appears twice, once with its mime and
  // once without, so the mime cannot have been worked out from the image data.
  const Expected expected[] = {
      {"back.jpg", MimeType::Kind::Jpeg}, {"front.png", MimeType::Kind::Png},
      {"cover.bmp", MimeType::Kind::Bmp}, {"cover.gif", MimeType::Kind::Gif},
      {"front.png", std::nullopt},
  };
  // This has to stop the test on a mismatch, because the loop indexes the pictures by the expected
  // count.
  ASSERT_EQ(tag.pictures.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Picture& picture = tag.pictures[i];
    EXPECT_EQ(picture.type_code, 3u);  // a front cover
    // Wrapping the kind in an optional lets a picture without a mime be compared like the others,
    // without dereferencing an empty value.
    EXPECT_EQ(picture.mime ? std::optional(picture.mime->kind()) : std::nullopt, expected[i].mime);
    EXPECT_EQ(picture.data, fixture_bytes(std::string("m4a/pictures/") + expected[i].picture));
  }
}

TEST(Mp4Fixtures, AFileWithoutUdtaHasNoTag) {
  auto result = read_bytes(fixture_bytes("m4a/no-udta.m4a"));
  ASSERT_TRUE(result) << result.error().text();
  // A missing tag is a successful read with an empty list, neither an error nor a tag without
  // items.
  EXPECT_TRUE(result->tags.empty());
}

TEST(Mp4Fixtures, MediaDataOfARealFileIsNeverRead) {
  const Bytes file = fixture_bytes("m4a/tags-moov-last.m4a");
  SpanStream span(file);
  // The wrapper totals the bytes that the reader pulls through it, which the bound below is
  // checked against.
  engine::testing::CountingStream counting(span);
  auto structure = read_mp4_structure(counting, {});
  ASSERT_TRUE(structure) << structure.error().text();
  uint64_t media = 0;
  for (const BoxHeader& box : structure->layout.top_level) {
    // Only payloads are summed, as the reader must still read the mdat headers to step over them.
    if (box.type == box::kMdat) media += box.payload_size();
  }
  // Without media the bound below would be at least the file size and would prove nothing.
  ASSERT_GT(media, 0u);
  // Everything outside the media may be read once, plus four header sizes of slack. With 10000
  // bytes of which 9000 are media, the limit is 1000 plus that slack.
  EXPECT_LE(counting.bytes_read(), file.size() - media + 4 * kMaxHeaderSize);
  EXPECT_EQ(structure->layout.chunk_offset_tables.size(), 1u);
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
