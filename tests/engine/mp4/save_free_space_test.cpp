// The space a tag had, and free boxes that taggers leave beside it: a new
// tag that fits keeps the old total size and nothing after it moves; one
// that grows beyond gets the usual padding; one whose space would keep more
// free space than a save keeps gives it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "external_tools.h"
#include "item_names.h"
#include "layout_builder.h"
#include "save_helpers.h"
#include "support/fixtures.h"

namespace tagsmith::engine::mp4::testing {
namespace {

using engine::testing::fixture_bytes;

// The fixtures of the give-back test are sized from this number: a free box 100 bytes above it,
// and a cover whose image alone is this long, so that removing the cover frees more than this once
// the box headers are counted.
constexpr uint64_t kMostRoomKept = 64 * 1024;
// Taken from the default options rather than written as a number, so the expected sizes below
// follow a change of the default.
const uint64_t kPadding = WriteOptions{}.preferred_padding;

// The size is that of the whole box, its 8-byte header included: free_box(24) holds 16 zero bytes.
// It must be at least 8, since a smaller value would wrap around in the unsigned subtraction.
Bytes free_box(size_t size) {
  return box("free", Bytes(size - 8, 0));
}
// The tail goes behind the ilst as a further child of meta, so a free box passed here is free
// space directly after the tag.
Bytes titled_meta(std::string_view title, const Bytes& tail = {}) {
  return meta(cat({hdlr(), ilst({item(kTitle, {utf8_data(title)})}), tail}));
}

// Makes one item per value, in the order given. A list of two names is thus two items under one
// key, not one joined text.
std::vector<TagItem> texts(ItemKey key, std::initializer_list<const char*> values) {
  std::vector<TagItem> items;
  for (const char* value : values) items.push_back(text_item(key, value));
  return items;
}

// A record as a save writes it: lists as lists, the front cover replaced.
void write_record(NativeTag& tag) {
  // Every change here is a replacement, which lets the first test run the function on its own
  // output and expect the same bytes.
  tag.replace_items(ItemKey::TrackTitle, texts(ItemKey::TrackTitle, {"Stable title"}));
  tag.replace_items(ItemKey::TrackArtist,
                    texts(ItemKey::TrackArtist, {"Crosby, Stills, Nash & Young, Neil Young"}));
  // The first name contains commas itself, so code that split or joined the list at commas would
  // give a different number of values than these two.
  tag.replace_items(ItemKey::TrackArtists,
                    texts(ItemKey::TrackArtists, {"Crosby, Stills, Nash & Young", "Neil Young"}));
  tag.replace_items(ItemKey::AlbumArtist, texts(ItemKey::AlbumArtist, {"Ann, Ben"}));
  tag.replace_items(ItemKey::AlbumArtists, texts(ItemKey::AlbumArtists, {"Ann", "Ben"}));
  tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
  tag.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"12"}));
  tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"Kept in place"}));
  // The old front cover goes before the new one is added. In the other order the predicate would
  // match the new cover too, as its type is also 3.
  tag.remove_pictures([](uint32_t type) { return type == 3; });
  Picture cover;
  cover.type_code = 3;
  cover.mime = MimeType::known(MimeType::Kind::Png);
  cover.data = fixture_bytes("m4a/pictures/front.png");
  tag.add_picture(std::move(cover), PicturePlace::First);
}

// The saved file's boxes: the chunk offset tables as stored, and the
// children of meta.
struct Saved {
  std::vector<Bytes> offset_tables;
  std::vector<BoxHeader> meta_children;
  std::vector<BoxHeader> top_level;
};
// Reads the structure anew from the bytes. Bytes that can't be read record a test failure and give
// empty lists, so callers check a list's size with ASSERT before they index it.
Saved structure_of(const Bytes& file) {
  Saved saved;
  auto structure = read_structure(file);
  EXPECT_TRUE(structure);
  if (!structure) return saved;
  for (const auto& table : structure->layout.chunk_offset_tables) {
    // The whole box is copied as raw bytes, so comparing two of these lists compares each stored
    // offset and the tables' own headers.
    saved.offset_tables.push_back(slice(file, table.box));
  }
  // Without a tag or a meta box the list stays empty, which callers see as a size of 0.
  if (structure->layout.tag && structure->layout.tag->meta) {
    saved.meta_children = structure->layout.tag->meta->children;
  }
  saved.top_level = structure->layout.top_level;
  return saved;
}

// mutagen's values of the freeform list atoms, one line per value.
const char* const kMutagenLists = R"(
import sys
from mutagen.mp4 import MP4
tags = MP4(sys.argv[1]).tags
for key in ("----:com.apple.iTunes:ARTISTS", "----:com.apple.iTunes:ALBUMARTISTS"):
    for value in tags.get(key, []):
        print("%s=%s" % (key.split(":")[-1], bytes(value).decode("utf-8")))
print("trkn=%d/%d" % tags["trkn"][0])
)";

TEST(Mp4SaveFreeSpace, ARecordThatFitsTheTaggersFreeSpaceMovesNothingAndIsStable) {
  if (auto missing = missing_tools({"ffmpeg", "exiftool"}, {"mutagen.mp4"})) {
    return skip_or_fail(*missing);
  }
  const TempDir dir("mp4-free");
  for (const char* name : {"free-space-atomicparsley.m4a", "free-space-mutagen-lists.m4a"}) {
    SCOPED_TRACE(name);
    const Bytes file = fixture_bytes(std::string("m4a/") + name);
    auto once = save_edited(file, write_record);
    ASSERT_TRUE(once) << once.error().text();
    // The old total size: the file's size, every offset table and every
    // top-level box where they were; only moov's inside changed.
    EXPECT_EQ(once->bytes.size(), file.size());
    const Saved before = structure_of(file);
    const Saved after = structure_of(once->bytes);
    EXPECT_EQ(after.offset_tables, before.offset_tables);
    // Fatal, because the loop below indexes both lists by the old count.
    ASSERT_EQ(after.top_level.size(), before.top_level.size());
    for (size_t i = 0; i < before.top_level.size(); ++i) {
      EXPECT_EQ(after.top_level[i].offset, before.top_level[i].offset);
      EXPECT_EQ(after.top_level[i].size, before.top_level[i].size);
    }
    // Equal sizes and offsets would not show a later box being rewritten with other content. No
    // splice may reach past the end of the second top-level box.
    for (const Splice& splice : once->plan.splices) {
      EXPECT_LE(splice.range.end(), before.top_level[1].end());
    }

    // The same record again: the same bytes.
    auto twice = save_edited(once->bytes, write_record);
    ASSERT_TRUE(twice) << twice.error().text();
    EXPECT_EQ(twice->bytes, once->bytes);

    const std::string original = dir.write(std::string("original-") + name, file);
    const std::string written = dir.write(std::string("written-") + name, once->bytes);
    // The original's digest is computed on a second thread while this one handles the written
    // file; get() then waits for it. Both results must exist before they are compared.
    auto original_audio = std::async(std::launch::async, audio_digest, original, original);
    const auto written_audio = audio_digest(written, written);
    const auto original_digest = original_audio.get();
    ASSERT_TRUE(original_digest && written_audio);
    EXPECT_EQ(*written_audio, *original_digest);
    // Error output is merged into the text, so a Python traceback appears in the failure message.
    // The script prints nothing for a list that is absent, and the exact comparison below then
    // fails.
    const auto lists = run_command(python_command(kMutagenLists, {written}) + " 2>&1");
    EXPECT_EQ(lists.status, 0) << lists.output;
    EXPECT_EQ(lists.output,
              "ARTISTS=Crosby, Stills, Nash & Young\n"
              "ARTISTS=Neil Young\n"
              "ALBUMARTISTS=Ann\n"
              "ALBUMARTISTS=Ben\n"
              "trkn=3/12\n");
    // exiftool reads each list as an array of its values.
    const auto json = run_command("exiftool -j -G1 " + quoted(written) + " 2>/dev/null");
    // Each field is searched for as a piece of the JSON, since the output holds other fields as
    // well. The brackets are part of the text searched for, so one joined string would not match.
    for (const char* field : {R"("iTunes:Artists": ["Crosby, Stills, Nash & Young","Neil Young"])",
                              R"("iTunes:ALBUMARTISTS": ["Ann","Ben"])"}) {
      EXPECT_NE(json.output.find(field), std::string::npos) << field << "\n" << json.output;
    }
  }
}

// Every key replaced by the values it reads as: the tag as stored, so the
// save writes nothing, wherever the tagger put its free space.
TEST(Mp4SaveFreeSpace, TheValuesAFileHoldsWrittenAgainWriteNothing) {
  for (const char* name : {"free-space-atomicparsley.m4a", "free-space-mutagen-lists.m4a"}) {
    SCOPED_TRACE(name);
    const Bytes file = fixture_bytes(std::string("m4a/") + name);
    const GenericTag view = read_generic(file);
    // Guards against an empty pass: with no items read, the edit below would replace nothing and
    // the plan would be empty for the wrong reason.
    ASSERT_GE(view.items.size(), 3u);
    if (std::string_view(name).find("lists") != std::string_view::npos) {
      // mutagen's list: one freeform atom with a data atom per value.
      EXPECT_EQ(texts_of(view, ItemKey::TrackArtists),
                (std::vector<std::string>{"Crosby, Stills, Nash & Young", "Neil Young"}));
    }
    // Keys are collected once each, in the order they first appear, and then all values of a key
    // are handed over in one call. A call per item would replace the values before it and leave
    // only the last one of a list.
    auto saved = save_edited(file, [&](NativeTag& tag) {
      std::vector<ItemKey> keys;
      for (const TagItem& item : view.items) {
        if (std::find(keys.begin(), keys.end(), item.key) == keys.end()) keys.push_back(item.key);
      }
      for (ItemKey key : keys) {
        std::vector<TagItem> items;
        for (const TagItem& item : view.items) {
          if (item.key == key) items.push_back(item);
        }
        tag.replace_items(key, items);
      }
    });
    ASSERT_TRUE(saved) << saved.error().text();
    // Stricter than equal bytes: a plan that wrote the same bytes over themselves would pass the
    // next check but fail this one.
    EXPECT_TRUE(saved->plan.empty());
    EXPECT_EQ(saved->bytes, file);
  }
}

// The title grows from 1 to 70 bytes, so 69 more are needed. The larger free box has only 64, so
// the save has to use the space on both sides of meta.
TEST(Mp4SaveFreeSpace, FreeBoxesNextToMetaInUdtaAreRoomForTheTag) {
  const Bytes udta = box("udta", cat({free_box(24), titled_meta("T"), free_box(64)}));
  const Bytes file = build_file({1, 3, {}, true, udta, {}});
  const std::string title(70, 't');
  auto saved = save_edited(file, set_text(ItemKey::TrackTitle, title));
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->bytes.size(), file.size());
  EXPECT_EQ(structure_of(saved->bytes).offset_tables, structure_of(file).offset_tables);
  EXPECT_EQ(texts_of(read_generic(saved->bytes), ItemKey::TrackTitle),
            std::vector<std::string>{title});
  // The room left is one free box after the ilst.
  const auto children = structure_of(saved->bytes).meta_children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2].type, box::kFree);
  // The two boxes gave 24 + 64 = 88 bytes; less the 69 of growth, 19 remain, enough for the 8-byte
  // header of a free box.
  EXPECT_EQ(children[2].size, 24u + 64u - 69u);
}

TEST(Mp4SaveFreeSpace, MoreFreeSpaceThanASaveKeepsIsGivenBack) {
  const Bytes cover = item("covr", {data_atom(14, Bytes(kMostRoomKept, 0x11))});
  // With cleared set, the file goes through save_cleared and edit is not used. given_back tells
  // whether the file must shrink or keep its size exactly.
  struct Case {
    const char* name;
    Bytes file;
    Edit edit;
    bool cleared;
    bool given_back;
  };
  // The free box has 65536 + 100 = 65636 bytes. The title "New" is 2 bytes longer than "T", which
  // leaves 65634, still above the constant. In the large file 1 % is over 80000 bytes, so the same
  // free space stays.
  const Bytes tagged_udta = box("udta", titled_meta("T", free_box(kMostRoomKept + 100)));
  // 1 % of this file is more than the free space: it is kept.
  const Bytes large_file =
      cat({build_file({1, 3, {}, true, tagged_udta, {}}), box("free", Bytes(8'000'000, 0))});
  const Bytes covered_udta =
      box("udta", meta(cat({hdlr(), ilst({item(kTitle, {utf8_data("T")}), cover})})));
  const Case cases[] = {
      {"a tag in much free space", build_file({1, 3, {}, true, tagged_udta, {}}),
       set_text(ItemKey::TrackTitle, "New"), false, true},
      {"moov after mdat", build_file({1, 3, {}, false, tagged_udta, {}}),
       set_text(ItemKey::TrackTitle, "New"), false, true},
      {"the free space is less than 1 % of the file", large_file,
       set_text(ItemKey::TrackTitle, "New"), false, false},
      {"a large cover removed", build_file({1, 3, {}, true, covered_udta, {}}),
       [](NativeTag& tag) { tag.remove_pictures([](uint32_t) { return true; }); }, false, true},
      {"a large cover cleared", build_file({1, 3, {}, true, covered_udta, {}}), {}, true, true},
      {"a little free space",
       build_file({1, 3, {}, true, box("udta", titled_meta("T", free_box(2000))), {}}),
       [](NativeTag& tag) { tag.remove_items(ItemKey::TrackTitle); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = c.cleared ? save_cleared(c.file) : save_edited(c.file, c.edit);
    ASSERT_TRUE(saved) << saved.error().text();
    // Checked in every case, since giving space back in front of mdat moves the media and the
    // offsets have to follow.
    expect_chunks_kept(c.file, saved->bytes);
    const auto children = structure_of(saved->bytes).meta_children;
    ASSERT_FALSE(children.empty());
    if (!c.given_back) {
      EXPECT_EQ(saved->bytes.size(), c.file.size());
      continue;
    }
    // The file must shrink by more than 65536 less the padding. In the first case 65634 bytes are
    // spare and the padding stays, so it shrinks by 65634 less the padding, 98 more than the
    // bound.
    EXPECT_LT(saved->bytes.size() + kMostRoomKept - kPadding, c.file.size());
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1].type, box::kIlst);
    EXPECT_EQ(children[2].type, box::kFree);
    // The free box is cut to the padding, not removed, so the next edit still has room.
    EXPECT_EQ(children[2].size, kPadding);
  }
}

// The title grows by 499 bytes and the tag has no free space of its own. moov therefore grows by
// 499 plus the padding, all taken from the 200000 bytes behind it.
TEST(Mp4SaveFreeSpace, OfMuchFreeSpaceAfterMoovAGrownTagTakesItsPadding) {
  const size_t free_after = 200'000;
  const Bytes file =
      build_file({1, 3, {}, true, box("udta", titled_meta("T")), free_box(free_after)});
  const std::string title(500, 'g');
  auto saved = save_edited(file, set_text(ItemKey::TrackTitle, title));
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->bytes.size(), file.size());
  EXPECT_EQ(structure_of(saved->bytes).offset_tables, structure_of(file).offset_tables);
  expect_chunks_kept(file, saved->bytes);
  const Saved after = structure_of(saved->bytes);
  ASSERT_EQ(after.meta_children.size(), 3u);
  EXPECT_EQ(after.meta_children[2].type, box::kFree);
  // Exactly the padding: the tag doesn't take in the whole free box behind moov.
  EXPECT_EQ(after.meta_children[2].size, kPadding);
  // moov, then what is left of the free box, then mdat where it was.
  ASSERT_EQ(after.top_level.size(), 4u);
  EXPECT_EQ(after.top_level[2].type, box::kFree);
  // What moov gained, the free box lost. The sum stays the old moov plus 200000, which is why mdat
  // keeps its place and the offset tables need no change.
  EXPECT_EQ(after.top_level[1].size + after.top_level[2].size,
            structure_of(file).top_level[1].size + free_after);
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
