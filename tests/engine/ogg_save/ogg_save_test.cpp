// Saving real Ogg Vorbis, Opus and Speex files through the engine's save: in
// place and into new bytes alike, with the edits read back, the page
// structure sound and the audio untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/vorbis/vorbis_comments.h"
#include "ogg/ogg_structure.h"
#include "ogg_save/ogg_edits.h"
#include "support/counting_stream.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// A file without the tag is seen as one with an empty tag, so the states before and after an edit
// can be compared without a special case.
GenericTag primary_view(const ReadResult& result) {
  const NativeTag* tag = result.find(TagFormat::VorbisComments);
  return tag ? tag->to_generic() : GenericTag{TagFormat::VorbisComments, {}, {}};
}

// Clears the pictures in a copy, so that a test can check the items apart from the pictures and
// the caller's tag keeps both.
std::vector<std::string> item_lines(const GenericTag& tag) {
  GenericTag items_only = tag;
  items_only.pictures.clear();
  return summary_of(items_only);
}

std::vector<std::string> picture_lines(const GenericTag& tag) {
  GenericTag pictures_only = tag;
  pictures_only.items.clear();
  return summary_of(pictures_only);
}

// Drops the old title lines and puts the new one last. check_edit compares ordered lists, so the
// position of the title counts as well as its text.
std::vector<std::string> with_title(const GenericTag& before, const std::string& title) {
  std::vector<std::string> lines = item_lines(before);
  // rfind from position 0 tests for a prefix. The equals sign is part of it, so a key that merely
  // begins with TrackTitle is kept.
  std::erase_if(lines, [](const std::string& line) { return line.rfind("TrackTitle=", 0) == 0; });
  lines.push_back("TrackTitle=" + title);
  return lines;
}

// The picture lines after a new front cover replaced the old ones.
std::vector<std::string> with_front_cover(const GenericTag& before, const std::string& line) {
  // The new line leads because the cover edits add their picture with PicturePlace::First.
  std::vector<std::string> expected{line};
  for (const Picture& picture : before.pictures) {
    // Old front covers are dropped however many there were, as the edits remove all pictures of
    // type 3.
    if (picture.type_code == 3) continue;
    // Summing up a tag that holds this one picture gives its line in the same form as
    // picture_lines.
    GenericTag one;
    one.pictures.push_back(picture);
    expected.push_back(summary_of(one).front());
  }
  return expected;
}

// What each edit must leave in the tag, given the view before it.
void check_edit(const std::string& edit, const GenericTag& before, const GenericTag& after) {
  if (edit == "nothing") {
    EXPECT_EQ(summary_of(after), summary_of(before));
  } else if (edit == "title" || edit == "short title") {
    EXPECT_EQ(item_lines(after),
              with_title(before, edit == "title" ? "New title \xE2\x98\x83" : "T"));
    // Compares the pictures themselves, data included, and not just their summary lines.
    EXPECT_EQ(after.pictures, before.pictures);
  } else if (edit == "record") {
    for (const auto& [key, text] : std::vector<std::pair<ItemKey, std::string>>{
             {ItemKey::TrackTitle, "Record title"},
             {ItemKey::TrackArtist, "A"},
             {ItemKey::TrackArtists, "A, B"},
             {ItemKey::AlbumTitle, "Record album"},
             {ItemKey::Year, "2024"},
             {ItemKey::RecordingDate, "2024"},
             {ItemKey::Genre, "Record genre"},
             {ItemKey::TrackNumber, "5"},
             {ItemKey::DiscTotal, "3"},
             {ItemKey::AlbumArtist, "X, Y"},
             {ItemKey::Comment, "Record comment"},
         }) {
      // Exactly one item per key shows that the new value replaced the old ones and did not join
      // them. The lambda copies `key` under its own name because it is a structured binding, which
      // older language modes cannot capture directly.
      const auto count =
          std::count_if(after.items.begin(), after.items.end(),
                        [key = key](const TagItem& item) { return item.key == key; });
      EXPECT_EQ(count, 1) << item_key_name(key);
      // Ends check_edit before the next line would dereference a null pointer.
      ASSERT_NE(after.first(key), nullptr) << item_key_name(key);
      EXPECT_EQ(*after.first(key)->text(), text) << item_key_name(key);
    }
    EXPECT_EQ(picture_lines(after),
              (std::vector<std::string>{"picture 3 image/png - 96", "picture 4 image/jpeg - 207"}));
  } else if (edit == "cover" || edit == "big cover") {
    // The last number of a picture line is its size in bytes: the big cover has a 54-byte header
    // and 299520 bytes of pixels, 299574 together.
    EXPECT_EQ(picture_lines(after),
              with_front_cover(before, edit == "cover" ? "picture 3 image/jpeg - 207"
                                                       : "picture 3 image/bmp Big 299574"));
    EXPECT_EQ(item_lines(after), item_lines(before));
  } else if (edit == "no pictures") {
    EXPECT_TRUE(after.pictures.empty());
    EXPECT_EQ(item_lines(after), item_lines(before));
  } else if (edit == "clear") {
    EXPECT_TRUE(after.items.empty());
    EXPECT_TRUE(after.pictures.empty());
  } else {
    // Keeps an edit that was added to ogg_edits without an expectation from passing unchecked.
    ADD_FAILURE() << "no expectation for the edit " << edit;
  }
}

// The result must hold a Vorbis comments tag, as the pointer from find is dereferenced without a
// check.
const VorbisComments& comments_of(const ReadResult& result) {
  return dynamic_cast<const VorbisComments&>(*result.find(TagFormat::VorbisComments));
}

TEST(OggSave, EveryEditOfEveryFixtureSavesInPlaceAsIntoNewBytesAndReadsBack) {
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture.file);
    auto before = read_all(bytes);
    ASSERT_TRUE(before) << fixture.file << ": " << before.error().text();
    for (const OggEdit& edit : ogg_edits()) {
      SCOPED_TRACE(fixture.file + ", " + edit.name);
      // Each edit gets a fresh read, because apply changes the result. `before` is read once per
      // fixture and stays unedited for the comparisons.
      auto result = read_all(bytes);
      ASSERT_TRUE(result);
      edit.apply(*result);
      auto copied = save_to_bytes(*result, bytes);
      ASSERT_TRUE(copied) << copied.error().text();
      // The same edited result is saved a second time, now over a copy of the file in memory, and
      // both ways must give identical bytes.
      MemoryStream in_place(bytes);
      ASSERT_TRUE(save(*result, in_place));
      EXPECT_EQ(in_place.bytes(), *copied);
      if (edit.name == "nothing") {
        // A save without changes must return the file bit for bit, which is stricter than the
        // structure check below.
        EXPECT_EQ(*copied, bytes);
      }
      expect_saved_structure(bytes, *copied, fixture.header_packets);

      auto after = read_all(*copied);
      // Stops the test here, since the checks below dereference the new read.
      ASSERT_TRUE(after) << after.error().text();
      check_edit(edit.name, primary_view(*before), primary_view(*after));
      // A cleared tag keeps the encoder's name.
      EXPECT_EQ(comments_of(*after).vendor(), comments_of(*before).vendor());
    }
  }
}

// The total size of the header pages, the upper bound for what a save may write when the page
// count stays the same.
uint64_t header_bytes(const OggLayout& layout) {
  uint64_t total = 0;
  for (const OggPageRecord& page : layout.headers().pages) total += page.size;
  return total;
}

// The pages are cut to the old length with the comment packet's padding:
// then nothing after the header pages is written, not even moved.
TEST(OggSave, AChangeThatKeepsThePageCountWritesOnlyTheHeaderPages) {
  struct Case {
    std::string file;
    std::string edit;
  };
  std::vector<Case> cases;
  // Clearing is tried on each fixture; the edits that put something in are tried only on the files
  // named below.
  for (const OggFixture& fixture : ogg_fixtures()) cases.push_back({fixture.file, "clear"});
  for (const std::string file : {"ogg/tags.ogg", "ogg/comment-across-pages.ogg",
                                 "opus/tags-and-pictures.opus", "speex/tags.spx"}) {
    cases.push_back({file, "short title"});
  }
  // opusenc leaves 512 bytes of padding, which a longer tag may use up.
  cases.push_back({"opus/several-audio-pages-padded.opus", "title"});
  cases.push_back({"opus/several-audio-pages-padded.opus", "cover"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ", " + c.edit);
    const Bytes bytes = fixture_bytes(c.file);
    auto result = read_all(bytes);
    ASSERT_TRUE(result);
    // A reference into the result that is still used after the save, so the result has to live
    // until the end of the loop body.
    const OggLayout& layout = ogg_layout_of(*result);
    // The first offset after the header pages, taken before the edit. It splits the file into the
    // part that may change and the part that must not.
    const uint64_t following = layout.headers().following_offset();
    ogg_edit(c.edit).apply(*result);
    MemoryStream memory(bytes);
    // Passes the save through to `memory` and counts it on the way, so both the amount written and
    // the bytes that result can be checked.
    CountingStream counting(memory);
    ASSERT_TRUE(save(*result, counting));
    // Without this, a save that wrote nothing would meet both upper bounds below.
    EXPECT_GT(counting.bytes_written(), 0u);
    EXPECT_LE(counting.bytes_written(), header_bytes(layout));
    // The byte count alone would also allow a small write far behind the headers; this limits
    // where writing may end.
    EXPECT_LE(counting.written_end(), following);
    // Must come before the comparison below, which walks both buffers from the same offset to the
    // end of the old one.
    ASSERT_EQ(memory.bytes().size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(following), bytes.end(),
                           memory.bytes().begin() + static_cast<std::ptrdiff_t>(following)));
    auto after = read_all(memory.bytes());
    ASSERT_TRUE(after);
    // Confirms the premise of the test: the edited tag still takes as many header pages as before.
    EXPECT_EQ(ogg_layout_of(*after).headers().pages.size(), layout.headers().pages.size());
  }
}

// The plan of a change of the page count: the header pages, then one
// 8-byte splice (sequence number and checksum) per later page of the first
// stream and nothing in another stream's pages. A big cover adds pages;
// clearing it again takes them away.
TEST(OggSave, AChangeOfThePageCountRenumbersEachLaterPageOfTheStreamWithEightBytes) {
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes original = fixture_bytes(fixture.file);
    // Serves as the starting file of the second round, where clearing has the big cover's pages to
    // remove.
    const Bytes with_big_cover = saved_with(original, ogg_edit("big cover"));
    // The pairs hold pointers, which avoids copying the files; both vectors live until the end of
    // the outer loop's body.
    for (const auto& [start, edit] :
         {std::pair{&original, "big cover"}, std::pair{&with_big_cover, "clear"}}) {
      SCOPED_TRACE(fixture.file + ", " + edit);
      const Bytes& bytes = *start;
      auto result = read_all(bytes);
      ASSERT_TRUE(result);
      // A copy taken before the edit, so it describes the header pages of the file that the plan
      // starts from.
      const OggHeaders headers = ogg_layout_of(*result).headers();
      ogg_edit(edit).apply(*result);
      SpanStream source(bytes);
      // Asks for the plan instead of a finished save, so that the single splices can be looked at.
      auto plan = plan_save(*result, source);
      ASSERT_TRUE(plan) << plan.error().text();
      const Bytes saved = apply_plan_to_bytes(bytes, *plan).value();
      expect_saved_structure(bytes, saved, fixture.header_packets);
      auto after = read_all(saved);
      ASSERT_TRUE(after);
      const size_t new_pages = ogg_layout_of(*after).headers().pages.size();
      // `edit` is a plain character pointer here; without the std::string the comparison would be
      // of addresses.
      if (std::string(edit) == "big cover") {
        EXPECT_GT(new_pages, headers.pages.size());
      } else {
        EXPECT_LT(new_pages, headers.pages.size());
      }

      std::vector<uint64_t> later_pages;  // where the renumbered pages start
      // The expected pages come from the tests' own parser and not from the engine's layout,
      // except for the serial number and the end of the headers.
      const ParsedOgg parsed = parse_ogg(bytes);
      for (const ParsedPage& page : parsed.pages) {
        if (page.serial != headers.serial || page.offset < headers.following_offset()) continue;
        if (page.begins_stream()) break;  // a later link of a chain
        later_pages.push_back(page.offset);
        // Checked after the push, so the last page of the stream is itself among those expected.
        if (page.ends_stream()) break;
      }
      // With no later pages the comparison at the end could pass with nothing renumbered.
      ASSERT_FALSE(later_pages.empty());
      std::vector<uint64_t> renumbered;
      for (const Splice& splice : plan->splices) {
        // Splices that start before this offset rewrite the header pages and are not counted here.
        if (splice.range.offset < headers.following_offset()) continue;
        EXPECT_EQ(splice.range.length, 8u);
        EXPECT_EQ(splice.bytes.size(), 8u);
        // The sequence number is at byte 18 of a page and the checksum follows at 22, so 8 bytes
        // cover both. A splice at 4114 therefore belongs to the page at 4096.
        renumbered.push_back(splice.range.offset - 18);
      }
      // Comparing whole lists catches a page left out, one done twice, one of another stream and a
      // wrong order.
      EXPECT_EQ(renumbered, later_pages);
    }
  }
}

TEST(OggSave, ACommentPacketPastTheReadersCapIsRefusedBeforeAnyWrite) {
  const Bytes bytes = fixture_bytes("speex/tags.spx");
  auto result = read_all(bytes);
  ASSERT_TRUE(result);
  // The text alone is as long as the cap, so the field name and the rest of the packet push it
  // over.
  primary_tag(*result).insert_item(
      text_item(ItemKey::Comment, std::string(kMaxOggPacketSize, 'c')));
  MemoryStream in_place(bytes);
  CountingStream counting(in_place);
  auto saved = save(*result, counting);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "Attempted to read/write an abnormally large amount of data");
  // The refusal has to come before the first write, since a save in place that stopped halfway
  // would leave a damaged file.
  EXPECT_EQ(counting.bytes_written(), 0u);
  EXPECT_EQ(in_place.bytes(), bytes);
}

}  // namespace
}  // namespace tagsmith::engine
