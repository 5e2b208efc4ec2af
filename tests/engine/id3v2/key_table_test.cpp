// The key table: every row reads back as its key, through the reader, and
// the keys that tag records read all have a row.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/id3v2/id3v2_keys.h"
#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// A 2.4 frame holding "1/2" for the element of a row of the key.
Bytes frame_for(const Id3v2Element& element, ItemKey key) {
  // A description means the key lives in a TXXX frame, so this is checked before the frame ID. The
  // text "1/2" suits number and total rows alike, because a position frame then yields both items.
  if (!element.description.empty()) {
    return frame(4, "TXXX", join({{0}, bytes_of(element.description), {0}, bytes_of("1/2")}));
  }
  if (element.frame_id == "COMM") {
    // Comment and DescribedComment share the COMM frame and differ only in whether its description
    // is empty, so the key has to decide what is written here.
    const std::string description = key == ItemKey::DescribedComment ? "note" : "";
    return frame(4, "COMM",
                 join({{0}, bytes_of("eng"), bytes_of(description), {0}, bytes_of("1/2")}));
  }
  return frame(4, element.frame_id, latin1_text("1/2"));
}

TEST(Id3v2KeyTable, EveryRowRoundTripsThroughTheReader) {
  for (const KeyMapping& row : id3v2_key_table().rows()) {
    SCOPED_TRACE(std::string(item_key_name(row.key)) + " " + std::string(row.native));
    const std::vector<Id3v2Element> elements = id3v2_elements_for(row.key);
    ASSERT_FALSE(elements.empty());
    // The native name of a row is either a frame ID or a TXXX description, and a key may have
    // several elements, so both fields are compared to find the one for this row.
    const auto element = std::find_if(elements.begin(), elements.end(), [&](const auto& e) {
      return e.frame_id == row.native || e.description == row.native;
    });
    ASSERT_NE(element, elements.end());

    auto parsed = parse(tag(4, frame_for(*element, row.key)));
    const GenericTag generic = parsed->to_generic();
    // One frame can give more than one item: "1/2" in TRCK reads as a number and a total, so it is
    // enough that one of them has the key.
    EXPECT_TRUE(std::any_of(generic.items.begin(), generic.items.end(),
                            [&](const TagItem& item) { return item.key == row.key; }));
    EXPECT_EQ(parsed->frames_reading_as(row.key), std::vector<size_t>{0});
  }
}

// The round trip above goes through the rows that exist and cannot notice a missing one; this
// fixed list can.
TEST(Id3v2KeyTable, EveryKeyThatRecordsReadHasARow) {
  // The year of an ID3v2 tag comes from its recording date: there is no year frame.
  const ItemKey read_by_records[] = {
      ItemKey::TrackTitle,
      ItemKey::TrackArtists,
      ItemKey::AlbumTitle,
      ItemKey::RecordingDate,
      ItemKey::Genre,
      ItemKey::TrackNumber,
      ItemKey::TrackTotal,
      ItemKey::AlbumArtist,
      ItemKey::Comment,
      ItemKey::DiscNumber,
      ItemKey::DiscTotal,
      ItemKey::TrackArtist,
      ItemKey::AlbumArtists,
      ItemKey::DescribedComment,
      ItemKey::AlternateComment,
  };
  for (ItemKey key : read_by_records) {
    EXPECT_FALSE(id3v2_elements_for(key).empty()) << item_key_name(key);
  }
  EXPECT_TRUE(id3v2_elements_for(ItemKey::Year).empty());
}

TEST(Id3v2KeyTable, RemovingAKeyFindsEveryFrameThatReadsAsIt) {
  EXPECT_EQ(id3v2_elements_for(ItemKey::TrackArtists),
            (std::vector<Id3v2Element>{{"TXXX", "ARTISTS"}}));
  const Bytes body = join({
      frame(4, "TXXX", join({{0}, bytes_of("artists"), {0}, bytes_of("a")})),
      frame(4, "TPE1", latin1_text("single")),
      frame(4, "TXXX", join({{0}, bytes_of("ARTISTS"), {0}, bytes_of("b")})),
      frame(4, "TXXX", join({{0}, bytes_of("ARTISTS SORT"), {0}, bytes_of("c")})),
      frame(4, "TRCK", latin1_text("1/9")),
  });
  auto parsed = parse(tag(4, body));
  // The results are positions in frames(), in order. Descriptions match without regard to case but
  // only as a whole, so "artists" counts and "ARTISTS SORT" does not.
  EXPECT_EQ(parsed->frames_reading_as(ItemKey::TrackArtists), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(parsed->frames_reading_as(ItemKey::TrackArtist), std::vector<size_t>{1});
  // The total has no frame of its own: it is found in TRCK, the same frame that holds the number,
  // so removing that frame for one key would lose the other too.
  EXPECT_EQ(parsed->frames_reading_as(ItemKey::TrackTotal), std::vector<size_t>{4});
}

TEST(Id3v2KeyTable, PositionFramesHoldANumberAndATotal) {
  const auto track = id3v2_position_keys("TRCK");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->number, ItemKey::TrackNumber);
  EXPECT_EQ(track->total, ItemKey::TrackTotal);
  // An ordinary text frame has no pair of keys, and the lookup gives an empty result for it.
  EXPECT_FALSE(id3v2_position_keys("TIT2"));
}

}  // namespace
}  // namespace tagsmith::engine::testing
