// Boxes stored with size 0 ("to the end of the parent") that a save puts
// something after, so that their size must be written out, and as it is then.
//
// A last child of moov: a save that adds a udta after it writes its size. When the save moves the
// media so far that a chunk offset table of that track becomes a co64, the
// track grows, and the size written must be the grown one: with the old
// size, the bytes after the track no longer read as boxes and the new tag is
// lost while the save reports success.
#include <gtest/gtest.h>

#include "layout_builder.h"
#include "save_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// An offset that passes 32 bits once the media moves by a few kilobytes.
constexpr uint64_t kNearTheLimit = 0xFFFFFF00;

// ftyp, moov (mvhd and a track stored "to the end", without udta) and an
// mdat; the track's table points at the mdat's first chunk and near 2^32.
Bytes file_with_open_track(bool open_stbl) {
  auto moov_with = [&](uint64_t first_chunk) {
    const Bytes table = chunk_offsets({first_chunk, kNearTheLimit}, false);
    const Bytes stbl = open_stbl ? box_to_end("stbl", table) : box("stbl", table);
    return box("moov", cat({mvhd(), box_to_end("trak", box("mdia", box("minf", stbl)))}));
  };
  const Bytes head = ftyp();
  const Bytes moov_box = moov_with(head.size() + moov_with(0).size() + 8);
  return cat({head, moov_box, box("mdat", chunk_payload(1))});
}

TEST(Mp4OpenBoxes, AGrowingSaveThatWidensATableWritesTheTracksGrownSize) {
  for (const bool open_stbl : {false, true}) {
    SCOPED_TRACE(open_stbl ? "stbl also to the end" : "stbl sized");
    const Bytes file = file_with_open_track(open_stbl);
    const std::string title(3000, 't');
    auto saved = save_edited(file, set_text(ItemKey::TrackTitle, title));
    ASSERT_TRUE(saved) << saved.error().text();

    auto structure = read_structure(saved->bytes);
    ASSERT_TRUE(structure) << structure.error().text();
    const FileLayout& layout = structure->layout;
    ASSERT_EQ(layout.chunk_offset_tables.size(), 1u);
    EXPECT_EQ(layout.chunk_offset_tables[0].box.type, box::kCo64);
    ASSERT_EQ(layout.moov_children.size(), 3u);  // mvhd, trak, udta
    EXPECT_FALSE(layout.moov_children[1].size_to_end);
    EXPECT_EQ(layout.moov_children[1].end(), layout.moov_children[2].offset);
    EXPECT_EQ(texts_of(read_generic(saved->bytes), ItemKey::TrackTitle),
              std::vector<std::string>{title});
    // The first chunk still points at its bytes; the far entry moved with it.
    const auto entries = table_entries(saved->bytes, layout.chunk_offset_tables[0].box);
    ASSERT_EQ(entries.size(), 2u);
    const uint64_t shift = saved->bytes.size() - file.size();
    EXPECT_EQ(entries[1], kNearTheLimit + shift);
    ASSERT_LE(entries[0] + kChunkSize, saved->bytes.size());
    EXPECT_EQ(saved->bytes[entries[0]], 1);
  }
}

// A last item of the ilst stored "to the end": an edit of it (here a track
// total put into its trkn) copies the item, and the items the save puts
// after it must not end up inside it.
TEST(Mp4OpenBoxes, AnEditedItemStoredToTheEndOfTheIlstGetsItsSizeWrittenOut) {
  const Bytes file = m4a_with_items({box_to_end("trkn", pair_data(5, 0))});
  ASSERT_EQ(texts_of(read_generic(file), ItemKey::TrackNumber), std::vector<std::string>{"5"});
  auto saved = save_edited(file, [](NativeTag& tag) {
    tag.insert_item(text_item(ItemKey::TrackTotal, "9"));
    tag.insert_item(text_item(ItemKey::TrackTitle, "After"));
  });
  ASSERT_TRUE(saved) << saved.error().text();
  const GenericTag tag = read_generic(saved->bytes);
  EXPECT_EQ(texts_of(tag, ItemKey::TrackNumber), std::vector<std::string>{"5"});
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTotal), std::vector<std::string>{"9"});
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTitle), std::vector<std::string>{"After"});
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
