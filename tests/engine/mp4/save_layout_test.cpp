// Saving the ilst into the box tree: where the new metadata goes, what moves,
// and that every chunk offset still points at its chunk afterwards.
#include <gtest/gtest.h>

#include "item_names.h"
#include "layout_builder.h"
#include "save_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

Bytes title_ilst(std::string_view title) {
  return ilst({item(kTitle, {utf8_data(title)})});
}
Bytes tagged_udta(std::string_view title, const Bytes& meta_tail = {}) {
  return box("udta", meta(cat({hdlr(), title_ilst(title), meta_tail})));
}
Bytes free_box(size_t size) {
  return box("free", Bytes(size - 8, 0));
}

// The saved file reads back with `title` and every chunk where it was.
void expect_saved_title(const Bytes& before, const Bytes& after, std::string_view title) {
  EXPECT_EQ(texts_of(read_generic(after), ItemKey::TrackTitle),
            std::vector<std::string>{std::string(title)});
  expect_chunks_kept(before, after);
}

BoxHeader mdat_of(const Bytes& file) {
  auto structure = read_structure(file);
  EXPECT_TRUE(structure);
  for (const BoxHeader& box : structure->layout.top_level) {
    if (box.type == box::kMdat) return box;
  }
  ADD_FAILURE() << "no mdat";
  return {};
}
uint64_t mdat_offset(const Bytes& file) {
  return mdat_of(file).offset;
}

TEST(Mp4SaveLayout, EveryChunkOffsetFollowsTheMediaWhenMoovChangesSize) {
  struct Case {
    const char* name;
    FileShape shape;
    std::string title;
    bool media_moves;
  };
  const std::string long_title(300, 'L');
  const Case cases[] = {
      {"moov before mdat grows", {1, 3, {}, true, tagged_udta("T"), {}}, long_title, true},
      {"moov after mdat grows", {1, 3, {}, false, tagged_udta("T"), {}}, long_title, false},
      {"moov before mdat without udta", {1, 3, {}, true, {}, {}}, "New", true},
      {"moov after mdat without udta", {1, 3, {}, false, {}, {}}, "New", false},
      {"several tracks, stco and co64",
       {3, 4, {false, true, false}, true, tagged_udta("T"), {}},
       long_title,
       true},
      // Five bytes less leave no room for a free box: moov shrinks by five
      // and gains the padding.
      {"moov before mdat shrinks by a few bytes",
       {2, 2, {}, true, tagged_udta("Twelve chars"), {}},
       "Sevench",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = build_file(c.shape);
    auto saved = save_edited(file, set_text(ItemKey::TrackTitle, c.title));
    ASSERT_TRUE(saved) << saved.error().text();
    expect_saved_title(file, saved->bytes, c.title);
    EXPECT_EQ(mdat_offset(saved->bytes) != mdat_offset(file), c.media_moves);
    // The media itself is never rewritten: every splice lies before mdat's
    // payload or after its end.
    const BoxHeader media = mdat_of(file);
    for (const Splice& splice : saved->plan.splices) {
      EXPECT_TRUE(splice.range.end() <= media.payload_offset() ||
                  splice.range.offset >= media.end());
    }
  }
}

TEST(Mp4SaveLayout, GrowingMoovLeavesPaddingAfterTheIlstForTheNextEdit) {
  const Bytes file = build_file({1, 3, {}, true, tagged_udta("T"), {}});
  auto first = save_edited(file, set_text(ItemKey::TrackTitle, std::string(100, 'a')));
  ASSERT_TRUE(first) << first.error().text();
  auto layout = read_structure(first->bytes);
  ASSERT_TRUE(layout && layout->layout.tag && layout->layout.tag->meta);
  const auto& children = layout->layout.tag->meta->children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2].type, box::kFree);
  EXPECT_EQ(children[2].size, WriteOptions{}.preferred_padding);

  // The next edit fits the padding: splices within ilst and free only,
  // nothing moves, the file keeps its size.
  auto second = save_edited(first->bytes, set_text(ItemKey::TrackTitle, std::string(600, 'b')));
  ASSERT_TRUE(second) << second.error().text();
  ASSERT_FALSE(second->plan.splices.empty());
  for (const Splice& splice : second->plan.splices) {
    EXPECT_EQ(splice.range.length, splice.bytes.size());
    EXPECT_GE(splice.range.offset, children[1].offset);
    EXPECT_LE(splice.range.end(), children[2].end());
  }
  EXPECT_EQ(second->bytes.size(), first->bytes.size());
  expect_saved_title(file, second->bytes, std::string(600, 'b'));
}

TEST(Mp4SaveLayout, FreeSpaceNextToTheTagIsUsedBeforeMoovGrows) {
  // The title grows by 40 bytes; each layout has room for it in one place.
  struct Case {
    const char* name;
    FileShape shape;
    bool moov_size_changes;
  };
  const Case cases[] = {
      {"free after ilst in meta", {1, 3, {}, true, tagged_udta("T", free_box(48)), {}}, false},
      {"free before ilst in meta",
       {1, 3, {}, true, box("udta", meta(cat({hdlr(), free_box(64), title_ilst("T")}))), {}},
       false},
      {"exactly the free box", {1, 3, {}, true, tagged_udta("T", free_box(40)), {}}, false},
      {"free after udta in moov",
       {1, 3, {}, true, cat({tagged_udta("T"), free_box(60)}), {}},
       false},
      {"free between udta and a track",
       {1,
        3,
        {},
        true,
        cat({free_box(16), tagged_udta("T"), free_box(40), track(chunk_offsets({}, false))}),
        {}},
       false},
      {"free after moov", {1, 3, {}, true, tagged_udta("T"), free_box(100)}, true},
      {"free after moov, moov last", {1, 3, {}, false, tagged_udta("T"), free_box(100)}, true},
  };
  const std::string title(41, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = build_file(c.shape);
    auto saved = save_edited(file, set_text(ItemKey::TrackTitle, title));
    ASSERT_TRUE(saved) << saved.error().text();
    expect_saved_title(file, saved->bytes, title);
    EXPECT_EQ(saved->bytes.size(), file.size());
    EXPECT_EQ(mdat_offset(saved->bytes), mdat_offset(file));
    auto before = read_structure(file);
    auto after = read_structure(saved->bytes);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->layout.moov.size != before->layout.moov.size, c.moov_size_changes);
    // No chunk offset table is touched.
    for (const auto& table : before->layout.chunk_offset_tables) {
      EXPECT_EQ(slice(file, table.box), slice(saved->bytes, table.box));
    }
  }
}

TEST(Mp4SaveLayout, RoomTooSmallForAFreeBoxIsNotUsed) {
  // 41 more bytes into 44 bytes of free space would leave 3: moov grows.
  const Bytes file = build_file({1, 3, {}, true, tagged_udta("T", free_box(44)), {}});
  auto saved = save_edited(file, set_text(ItemKey::TrackTitle, std::string(42, 'x')));
  ASSERT_TRUE(saved) << saved.error().text();
  expect_saved_title(file, saved->bytes, std::string(42, 'x'));
  EXPECT_NE(mdat_offset(saved->bytes), mdat_offset(file));
}

// A stream that counts the bytes written through it.
class WriteCountingStream final : public ByteStream {
 public:
  explicit WriteCountingStream(ByteStream& inner) : inner_(inner) {}
  uint64_t written() const noexcept { return written_; }
  Result<size_t> read(std::span<uint8_t> dst) override { return inner_.read(dst); }
  Result<void> seek(uint64_t position) override { return inner_.seek(position); }
  uint64_t position() const noexcept override { return inner_.position(); }
  Result<uint64_t> size() override { return inner_.size(); }
  Result<void> write(std::span<const uint8_t> src) override {
    written_ += src.size();
    return inner_.write(src);
  }
  Result<void> truncate(uint64_t length) override { return inner_.truncate(length); }

 private:
  ByteStream& inner_;
  uint64_t written_ = 0;
};

TEST(Mp4SaveLayout, AChangeThatFitsTheFreeSpaceWritesOnlyTheMetadata) {
  const Bytes file = build_file({2, 40, {}, true, tagged_udta("T", free_box(200)), {}});
  auto result = read_bytes(file);
  ASSERT_TRUE(result);
  primary_tag(*result).insert_item(text_item(ItemKey::TrackTitle, "A longer title"));
  MemoryStream data(file);
  WriteCountingStream counting(data);
  SpanStream source(file);
  auto plan = result->layout->plan_save({FileType::Mp4, result->tags, source, WriteOptions{}});
  ASSERT_TRUE(plan) << plan.error().text();
  ASSERT_TRUE(apply_plan_in_place(counting, *plan));
  const auto& meta = *layout_of(*result).tag->meta;
  // Within ilst and free (the stored ilst and its free neighbour) only what
  // changes: the free box's zeros that stay zeros are not written again.
  EXPECT_GT(counting.written(), 0u);
  EXPECT_LT(counting.written(), meta.children[2].end() - meta.children[1].offset);
  expect_saved_title(file, data.bytes(), "A longer title");
}

TEST(Mp4SaveLayout, MissingBoxesAreCreatedAndEveryOtherBoxIsKept) {
  const Bytes cprt = box("cprt", text("(c) someone"));
  const Bytes id3_meta =
      meta(full_box("hdlr", 0, cat({be32(0), text("ID32"), Bytes(12, 0), Bytes(1, 0)})));
  const Bytes keys = box("keys", Bytes{0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    Bytes udta;
    std::vector<Bytes> kept;  // boxes that must be in the new file unchanged
  };
  const Case cases[] = {
      {"udta without meta", box("udta", cprt), {cprt}},
      {"meta without ilst", box("udta", cat({cprt, meta(cat({hdlr(), keys}))})), {cprt, keys}},
      {"only a meta of another handler", box("udta", id3_meta), {id3_meta}},
      {"QuickTime meta", box("udta", meta(cat({hdlr(), title_ilst("T"), keys}), false)), {keys}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = build_file({1, 3, {}, true, c.udta, {}});
    auto saved = save_edited(file, set_text(ItemKey::TrackTitle, "Created"));
    ASSERT_TRUE(saved) << saved.error().text();
    expect_saved_title(file, saved->bytes, "Created");
    for (const Bytes& kept : c.kept) {
      EXPECT_NE(std::search(saved->bytes.begin(), saved->bytes.end(), kept.begin(), kept.end()),
                saved->bytes.end());
    }
    // A new meta is the ISO full box with an iTunes metadata handler.
    auto after = read_structure(saved->bytes);
    ASSERT_TRUE(after && after->layout.tag && after->layout.tag->meta);
    const MetaLocation& meta_location = *after->layout.tag->meta;
    EXPECT_EQ(meta_location.is_full_box, c.name != std::string("QuickTime meta"));
    EXPECT_EQ(slice(saved->bytes, meta_location.children[0]), hdlr());
  }
}

TEST(Mp4SaveLayout, ABoxSizedToTheEndOfItsParentGetsItsSizeWhenANewBoxFollowsIt) {
  // A box whose size is 0 runs to the end of its parent: a udta added after
  // it in moov, a meta after it in udta or an ilst after it in meta would
  // become part of it.
  const Bytes open_box = box_to_end("xtra", Bytes(12, 0x77));
  const Bytes closed_box = box("xtra", Bytes(12, 0x77));
  struct Case {
    const char* name;
    Bytes moov_tail;
  };
  const Case cases[] = {
      {"last child of moov", open_box},
      {"last child of udta", box("udta", open_box)},
      {"last child of meta", box("udta", meta(cat({hdlr(), open_box})))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool moov_first : {true, false}) {
      const Bytes file = build_file({1, 3, {}, moov_first, c.moov_tail, {}});
      ASSERT_TRUE(read_structure(file));
      auto saved = save_edited(file, set_text(ItemKey::TrackTitle, "After it"));
      ASSERT_TRUE(saved) << saved.error().text();
      expect_saved_title(file, saved->bytes, "After it");
      EXPECT_NE(std::search(saved->bytes.begin(), saved->bytes.end(), closed_box.begin(),
                            closed_box.end()),
                saved->bytes.end());
    }
  }
}

TEST(Mp4SaveLayout, AnEmptiedTagIsAnEmptyIlstAndItsSpaceFreeSpace) {
  const Bytes file = build_file({1, 3, {}, true, tagged_udta("Some title"), {}});
  auto saved = save_cleared(file);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->bytes.size(), file.size());
  EXPECT_EQ(mdat_offset(saved->bytes), mdat_offset(file));
  expect_chunks_kept(file, saved->bytes);
  auto after = read_structure(saved->bytes);
  ASSERT_TRUE(after && after->ilst && after->layout.tag->meta);
  EXPECT_TRUE(after->ilst->is_empty());
  const auto& children = after->layout.tag->meta->children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(slice(saved->bytes, children[1]), ilst({}));
  EXPECT_EQ(children[2].type, box::kFree);
  // The old tag's bytes are gone, not left behind in the free box.
  const std::string_view old_title = "Some title";
  EXPECT_EQ(
      std::search(saved->bytes.begin(), saved->bytes.end(), old_title.begin(), old_title.end()),
      saved->bytes.end());
}

TEST(Mp4SaveLayout, SavesThatChangeNothingWriteNothing) {
  const Bytes tagged = build_file({1, 3, {}, true, tagged_udta("T"), {}});
  const Bytes untagged = build_file({1, 3, {}, true, box("udta", box("cprt", text("c"))), {}});
  auto unchanged = save_edited(tagged, [](NativeTag&) {});
  ASSERT_TRUE(unchanged) << unchanged.error().text();
  EXPECT_TRUE(unchanged->plan.empty());
  // An empty tag creates no boxes in a file that has none.
  for (const Bytes& file : {untagged, build_file({1, 3, {}, true, {}, {}})}) {
    auto cleared = save_cleared(file);
    ASSERT_TRUE(cleared) << cleared.error().text();
    EXPECT_TRUE(cleared->plan.empty());
    EXPECT_EQ(cleared->bytes, file);
  }
}

TEST(Mp4SaveLayout, APlanIsRefusedForDataThatChangedOrATagTheFileCannotHold) {
  const Bytes file = build_file({1, 3, {}, true, tagged_udta("T"), {}});
  auto result = read_bytes(file);
  ASSERT_TRUE(result);
  const Bytes longer = cat({file, Bytes(4, 0)});
  SpanStream changed(longer);
  auto plan = result->layout->plan_save({FileType::Mp4, result->tags, changed, WriteOptions{}});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(), "Mp4: the data changed since it was read");

  // A tag of a format that keeps the defaults of the write side and says it
  // is not empty.
  class Foreign final : public NativeTag {
   public:
    TagFormat format() const noexcept override { return TagFormat::Id3v2; }
    GenericTag to_generic() const override { return {}; }
  };
  result->tags.push_back(std::make_unique<Foreign>());
  SpanStream source(file);
  plan = result->layout->plan_save({FileType::Mp4, result->tags, source, WriteOptions{}});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), ErrorKind::UnsupportedTag);
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
