// Saving MPEG audio and ADTS files: the ID3v2 tag at the start, the tags at
// the end written back as read.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "engine/framed/framed_layout.h"
#include "mpeg/read_check.h"
#include "mpeg/stream_bytes.h"
#include "save/fake_tag.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::FakeTag;
using testing::id3v1_tag;
using testing::id3v2_tag;

// The reference points into the result's own layout, so the result must outlive it.
const FramedLayout& framed(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FramedLayout*>(result.layout.get());
  EXPECT_NE(layout, nullptr);
  return *layout;
}

// A result read from `data` whose ID3v2 tag is replaced by one rendering `tag`.
ReadResult with_new_id3v2(const Bytes& data, const Bytes& tag) {
  // The replacement happens only in the result's list of tags; the layout found by the read stays,
  // and still describes the old bytes in `data`. A file without an ID3v2 tag gets the fake one
  // appended. Empty `tag` bytes also make the fake report itself as empty, which stands for
  // removing the tag.
  auto read = testing::read_data(data);
  EXPECT_TRUE(read) << read.error().text();
  testing::put_tag(*read, std::make_unique<FakeTag>(TagFormat::Id3v2, tag, tag.empty()));
  return std::move(*read);
}

// Crosses 2 streams, 3 leading parts, 2 trailing parts and 4 new tags, 48 saves in total. Each is
// checked twice: first the plan, for how little it rewrites, then the saved bytes, for what a
// fresh read finds in them.
TEST(FramedSave, RendersTheId3v2TagInPlaceOfTheLeadingTags) {
  struct Stream {
    std::string name;
    Bytes audio;
  };
  const std::vector<Stream> streams{{"MPEG", testing::mpeg_frames(3)},
                                    {"ADTS", testing::adts_frames(3)}};
  const Bytes old_tag = id3v2_tag("Old title", 40);
  struct Leading {
    std::string name;
    Bytes bytes;
  };
  // A tag repeated behind the first is dropped with it.
  const std::vector<Leading> leadings{
      {"no tag", {}},
      {"one tag", old_tag},
      {"two tags", concat({old_tag, id3v2_tag("Hidden", 3)})},
  };
  struct NewTag {
    std::string name;
    Bytes bytes;
    std::string title;
  };
  // The third entry fills the new tag up to the old one's size: were the old tag 70 bytes and a
  // bare "Same" tag 25, it would ask for 45 more. It matches the leading bytes only in the "one
  // tag" case; before no tag it is an insertion, and over two tags it shrinks the file.
  const std::vector<NewTag> new_tags{
      {"larger", id3v2_tag("New title", 900), "New title"},
      {"smaller", id3v2_tag("New"), "New"},
      {"of the old size", id3v2_tag("Same", old_tag.size() - id3v2_tag("Same").size()), "Same"},
      {"of no bytes", {}, ""},
  };
  const std::vector<Bytes> trailings{{}, id3v1_tag("Kept v1")};

  for (const Stream& stream : streams) {
    for (const Leading& leading : leadings) {
      for (const Bytes& trailing : trailings) {
        for (const NewTag& tag : new_tags) {
          SCOPED_TRACE(stream.name + ", " + leading.name + (trailing.empty() ? "" : ", ID3v1") +
                       ", new tag " + tag.name);
          const Bytes data = concat({leading.bytes, stream.audio, trailing});
          const ReadResult result = with_new_id3v2(data, tag.bytes);
          SpanStream source(data);
          auto plan = plan_save(result, source);
          ASSERT_TRUE(plan) << plan.error().text();
          // This case has to come first: with no old and no new tag both sizes are 0, so the
          // equal-size branch below would take it and demand a splice that a save without changes
          // does not have.
          if (leading.bytes.empty() && tag.bytes.empty()) {
            EXPECT_TRUE(plan->empty());
          } else if (tag.bytes.size() == leading.bytes.size()) {
            // A tag of the old size writes only the parts that change.
            ASSERT_FALSE(plan->empty());
            // Each splice puts back as many bytes as it takes out and ends inside the old tag, so
            // neither the audio nor an ID3v1 tag moves.
            for (const Splice& splice : plan->splices) {
              EXPECT_EQ(splice.range.length, splice.bytes.size());
              EXPECT_LE(splice.range.end(), leading.bytes.size());
            }
          } else {
            // One splice covers the whole leading part. Without an old tag its range is empty, {0,
            // 0}, and the splice inserts; with a new tag of no bytes it only deletes.
            ASSERT_EQ(plan->splices.size(), 1u);
            EXPECT_EQ(plan->splices[0].range, (ByteRange{0, leading.bytes.size()}));
          }

          auto saved = testing::save_both(result, data);
          ASSERT_TRUE(saved) << saved.error().text();
          EXPECT_EQ(*saved, concat({tag.bytes, stream.audio, trailing}));
          auto again = testing::read_data(*saved);
          ASSERT_TRUE(again) << again.error().text();
          // With a new tag of no bytes the expected title is "". After two leading tags this also
          // shows that "Hidden" has not surfaced as the title once the first tag is gone.
          EXPECT_EQ(testing::title_of(*again, TagFormat::Id3v2), tag.title);
          EXPECT_EQ(testing::title_of(*again, TagFormat::Id3v1), trailing.empty() ? "" : "Kept v1");
          EXPECT_EQ(framed(*again).ranges().audio().length, stream.audio.size());
        }
      }
    }
  }
}

TEST(FramedSave, ATagOfTheOldSizeIsTheOnlyWrite) {
  const Bytes old_tag = id3v2_tag("Old title", 40);
  // Both tags must have the same length, or the offsets compared below would not line up between
  // them.
  const Bytes new_tag = id3v2_tag("New", old_tag.size() - id3v2_tag("New").size());
  const Bytes data = concat({old_tag, testing::mpeg_frames(20), id3v1_tag("V1")});
  const ReadResult result = with_new_id3v2(data, new_tag);
  testing::WriteLog stream(data);
  auto saved = save(result, stream);
  ASSERT_TRUE(saved) << saved.error().text();
  // One write, within the tag, of the part that changes: the bytes around it
  // are the same in both tags.
  ASSERT_EQ(stream.writes().size(), 1u);
  const ByteRange written = stream.writes()[0];
  EXPECT_LE(written.end(), new_tag.size());
  EXPECT_TRUE(std::equal(old_tag.begin(), old_tag.begin() + written.offset, new_tag.begin()));
  EXPECT_TRUE(
      std::equal(old_tag.begin() + written.end(), old_tag.end(), new_tag.begin() + written.end()));
  // A tag of equal size leaves the file's length alone, so the stream has no reason to be cut.
  EXPECT_FALSE(stream.truncated());
}

// Real files with every trailing tag MPEG audio and ADTS may carry: those
// after the audio keep their bytes, whatever the new ID3v2 tag.
TEST(FramedSave, TrailingTagsOfRealFilesKeepTheirBytes) {
  const std::vector<std::string> paths{
      "mp3/id3v2-apev2-id3v1.mp3", "mp3/id3v2-apev2.mp3",      "mp3/apev2-only.mp3",
      "mp3/id3v1-only.mp3",        "aac/id3v24-and-id3v1.aac", "aac/id3v1-only.aac",
      "aac/untagged.aac",
  };
  const Bytes new_tag = id3v2_tag("New title", 7);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Bytes data = testing::fixture_bytes(path);
    const ReadResult result = with_new_id3v2(data, new_tag);
    // These ranges come from the read of the original bytes, so they locate the audio in `data`,
    // not in the saved file.
    const FramedRanges ranges = framed(result).ranges();
    auto saved = testing::save_both(result, data);
    ASSERT_TRUE(saved) << saved.error().text();
    // Starts where the audio starts and runs to the end of the file, so it holds the trailing tags
    // as well as the audio.
    const Bytes after_leading(data.begin() + static_cast<std::ptrdiff_t>(ranges.audio().offset),
                              data.end());
    EXPECT_EQ(*saved, concat({new_tag, after_leading}));

    auto again = testing::read_data(*saved);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(testing::title_of(*again, TagFormat::Id3v2), "New title");
    for (const TagFormat format : {TagFormat::Ape, TagFormat::Id3v1}) {
      const NativeTag* before = result.find(format);
      const NativeTag* after = again->find(format);
      // Presence must agree before the contents are compared: once it does, a tag found before the
      // save guarantees that `after` can be dereferenced. A format missing from both reads is
      // skipped.
      ASSERT_EQ(before != nullptr, after != nullptr) << tag_format_name(format);
      if (before) testing::expect_same_tag(*after, *before);
    }
    // Only lengths are compared, because a leading tag of another size shifts the offsets.
    const FramedRanges new_ranges = framed(*again).ranges();
    EXPECT_EQ(new_ranges.ape.length, ranges.ape.length);
    EXPECT_EQ(new_ranges.id3v1.length, ranges.id3v1.length);
  }
}

// The audio may end in bytes that read as an APE footer of a tag reaching
// back into the leading tag: they are audio, and stay audio once a smaller
// leading tag brings the file below the size they declare.
TEST(FramedSave, AudioEndingInAFooterOfALargerTagReadsBackAsAudio) {
  const Bytes old_tag = id3v2_tag("Old title", 2000);
  const Bytes frames = testing::mpeg_frames(2);
  Bytes footer = concat({testing::text_bytes("APETAGEX"), Bytes{0xD0, 0x07, 0, 0}});
  // An APE size counts the items and the 32-byte footer, so this one claims a start 1000 bytes
  // before the frames, inside the old tag with its 2000 bytes of padding. With 834 bytes of frames
  // it would be 1866, stored low byte first as 4A 07 00 00. Only two bytes are filled in, so the
  // sum must stay below 65536.
  const auto declared = static_cast<uint32_t>(frames.size() + 32 + 1000);
  footer =
      concat({footer, Bytes{uint8_t(declared), uint8_t(declared >> 8), 0, 0}, testing::filled(16)});
  const Bytes data = concat({old_tag, frames, footer});
  const ReadResult result = with_new_id3v2(data, id3v2_tag("New"));
  EXPECT_EQ(result.find(TagFormat::Ape), nullptr);
  auto saved = testing::save_both(result, data);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, concat({id3v2_tag("New"), frames, footer}));
  auto again = testing::read_data(*saved);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->find(TagFormat::Ape), nullptr);
  // The 32 footer bytes count as audio, so the length is that of the frames and the footer
  // together.
  EXPECT_EQ(framed(*again).ranges().audio().length, frames.size() + footer.size());
}

TEST(FramedSave, FailsBeforeWritingAnything) {
  const Bytes mp3 = concat({id3v2_tag("Old"), testing::mpeg_frames(3), id3v1_tag("V1")});
  const Bytes adts = concat({testing::adts_frames(3), id3v1_tag("V1")});
  const std::string unsupported = "Attempted to write a tag to a format that does not support it";
  struct Case {
    std::string name;
    Bytes data;
    std::unique_ptr<NativeTag> tag;
    std::string error;
  };
  // A plain array, since `Case` owns its tag through a unique_ptr and cannot be copied out of a
  // vector's initializer list.
  Case cases[] = {
      {"the tag cannot be rendered", mp3,
       FakeTag::failing(TagFormat::Id3v2, "the tag does not fit"), "the tag does not fit"},
      {"a tag the type cannot carry", mp3,
       std::make_unique<FakeTag>(TagFormat::VorbisComments, Bytes{1}), unsupported},
      {"an APE tag in ADTS", adts, std::make_unique<FakeTag>(TagFormat::Ape, Bytes{1}),
       unsupported},
      // A secondary tag is only ever written back: one the file lacks is not created.
      {"an APE tag the MPEG file lacks", mp3, std::make_unique<FakeTag>(TagFormat::Ape, Bytes{1}),
       "Mpeg: cannot add a tag of a secondary format"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new ID3v2 tag gives the save a valid change to make, so a refusal is not just a save
    // with nothing to do. In the first case the failing tag then takes that tag's place, as both
    // are ID3v2; the others are added behind it.
    ReadResult read = with_new_id3v2(c.data, id3v2_tag("New"));
    testing::put_tag(read, std::move(c.tag));
    auto saved = testing::save_both(read, c.data);
    ASSERT_FALSE(saved);
    // The exact text tells the refusals apart: an APE tag is unsupported in ADTS, while MPEG can
    // carry one but does not let a save add it.
    EXPECT_EQ(saved.error().text(), c.error);
  }
}

}  // namespace
}  // namespace tagsmith::engine
