// Saves of files whose chunk offsets cannot all be found or read: a save
// that would move the data after moov must fail before anything is
// written, since offsets it cannot patch would point at the wrong bytes;
// a save that moves nothing of it still works.
#include <gtest/gtest.h>

#include "engine/mp4/mp4_errors.h"
#include "layout_builder.h"
#include "save_helpers.h"
#include "support/fixtures.h"

namespace tagsmith::engine::mp4::testing {
namespace {

using engine::testing::fixture_bytes;

const std::string kNotFound = "Mp4: " + std::string(detail::kChunkOffsetsNotFound);

// A title long enough that the ilst outgrows every free byte beside it.
Edit growing_edit() {
  return set_text(ItemKey::TrackTitle, std::string(4000, 'g'));
}
// The fixtures' title "Damaged" with as many bytes: the ilst keeps its size.
Edit same_size_edit() {
  return set_text(ItemKey::TrackTitle, "Renamed");
}

TEST(Mp4DamagedOffsets, AGrowingSaveFailsWhenAChunkOffsetTableIsOutOfReach) {
  struct Case {
    const char* fixture;
    size_t tracks_without_tables;
    std::string message;
  };
  const Case cases[] = {
      {"damaged/mdia-renamed.m4a", 1, kNotFound},
      {"damaged/minf-renamed.m4a", 1, kNotFound},
      {"damaged/stbl-renamed.m4a", 1, kNotFound},
      {"damaged/stco-renamed.m4a", 1, kNotFound},
      // Found but unreadable: more entries than the box holds.
      {"damaged/stco-count.m4a", 0, "MP4 Atom: " + std::string(detail::kBadChunkOffsets)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Bytes file = fixture_bytes(c.fixture);
    auto read = read_bytes(file);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(layout_of(*read).tracks_without_chunk_offsets, c.tracks_without_tables);

    auto grown = save_edited(file, growing_edit());
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error().text(), c.message);
    // A cover grows the ilst the same way.
    auto covered = save_edited(
        file, [](NativeTag& tag) { tag.add_picture(png_picture(2048), PicturePlace::Last); });
    ASSERT_FALSE(covered);
    EXPECT_EQ(covered.error().text(), c.message);

    // Saves that move nothing after moov: the same-size title, and a clear
    // (which leaves the ilst's space as a free box).
    auto same = save_edited(file, same_size_edit());
    ASSERT_TRUE(same) << same.error().text();
    EXPECT_EQ(same->bytes.size(), file.size());
    EXPECT_EQ(texts_of(read_generic(same->bytes), ItemKey::TrackTitle),
              std::vector<std::string>{"Renamed"});
    auto cleared = save_cleared(file);
    ASSERT_TRUE(cleared) << cleared.error().text();
    EXPECT_EQ(cleared->bytes.size(), file.size());
    EXPECT_TRUE(read_generic(cleared->bytes).items.empty());
  }
}

TEST(Mp4DamagedOffsets, WithMoovAfterTheMediaAGrowingSaveMovesNothingAndWorks) {
  const Bytes file = fixture_bytes("damaged/moov-last-mdia-renamed.m4a");
  auto read = read_bytes(file);
  ASSERT_TRUE(read) << read.error().text();
  const FileLayout& layout = layout_of(*read);
  EXPECT_EQ(layout.tracks_without_chunk_offsets, 1u);
  ASSERT_EQ(layout.moov.end(), file.size());

  auto grown = save_edited(file, growing_edit());
  ASSERT_TRUE(grown) << grown.error().text();
  EXPECT_GT(grown->bytes.size(), file.size());
  // Everything before moov, the media included, is as it was.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + static_cast<ptrdiff_t>(layout.moov.offset),
                         grown->bytes.begin()));
  EXPECT_EQ(texts_of(read_generic(grown->bytes), ItemKey::TrackTitle),
            std::vector<std::string>{std::string(4000, 'g')});
}

// Built files: one track of two without its table, found in memory and on
// the stream (a moov too large to load), and data after moov that is not
// media. The intact file of the same shape saves.
TEST(Mp4DamagedOffsets, EveryTrackMustHaveItsTableWhereverMoovIsRead) {
  FileShape shape;
  shape.tracks = 2;
  shape.chunks_per_track = 30;  // a trak of 168 bytes, larger than mvhd
  const Bytes intact = build_file(shape);
  Bytes damaged = intact;
  const std::string_view kMdia = "mdia";
  // The second track's mdia: the second "mdia" in the file.
  const auto first = std::search(damaged.begin(), damaged.end(), kMdia.begin(), kMdia.end());
  const auto second = std::search(first + 1, damaged.end(), kMdia.begin(), kMdia.end());
  ASSERT_NE(second, damaged.end());
  second[3] = 'X';

  Limits streamed;
  streamed.moov_in_memory = 120;  // mvhd is loaded, every trak walked on the stream
  for (const Limits& limits : {Limits{}, streamed}) {
    auto intact_structure = read_structure(intact, {}, limits);
    auto damaged_structure = read_structure(damaged, {}, limits);
    ASSERT_TRUE(intact_structure && damaged_structure);
    EXPECT_EQ(intact_structure->layout.tracks_without_chunk_offsets, 0u);
    EXPECT_EQ(intact_structure->layout.chunk_offset_tables.size(), 2u);
    EXPECT_EQ(damaged_structure->layout.tracks_without_chunk_offsets, 1u);
    EXPECT_EQ(damaged_structure->layout.chunk_offset_tables.size(), 1u);
  }

  EXPECT_TRUE(save_edited(intact, growing_edit()));
  auto grown = save_edited(damaged, growing_edit());
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().kind(), ErrorKind::EncodeFailed);
  EXPECT_EQ(grown.error().text(), kNotFound);
}

// With moov after the media, only free space may follow it for a growing
// save to work: any other box could hold samples.
TEST(Mp4DamagedOffsets, AfterMoovOnlyFreeSpaceMayMove) {
  struct Case {
    const char* name;
    Bytes after_moov;
    bool saves;
  };
  const Case cases[] = {
      {"nothing", {}, true},
      {"a free box", box("free", Bytes(16, 0)), true},
      {"a skip box", box("skip", Bytes(4, 0)), true},
      {"a second mdat", box("mdat", Bytes(16, 7)), false},
      {"an unknown box", box("uuid", Bytes(16, 1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileShape shape;
    shape.moov_first = false;
    shape.after_moov = c.after_moov;
    Bytes file = build_file(shape);
    const std::string_view kMdia = "mdia";
    const auto mdia = std::search(file.begin(), file.end(), kMdia.begin(), kMdia.end());
    ASSERT_NE(mdia, file.end());
    mdia[3] = 'X';
    auto grown = save_edited(file, growing_edit());
    EXPECT_EQ(grown.has_value(), c.saves) << (grown ? "saved" : grown.error().text());
    if (!c.saves && !grown) {
      EXPECT_EQ(grown.error().text(), kNotFound);
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
