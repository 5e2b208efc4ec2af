// Saving Monkey's Audio, Musepack and WavPack files: the APE tag at the end,
// in place of the old one or before an ID3v1 tag.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "engine/framed/framed_layout.h"
#include "mac/mac_bytes.h"
#include "save/fake_tag.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::ape_item;
using testing::ape_tag;
using testing::Bytes;
using testing::FakeTag;

// Parts are joined in the order given and an empty part adds nothing, so the tests below can pass
// {} for a tag that is absent and use one expression for files with and without it.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) testing::append(out, part);
  return out;
}

// The first title of the result's APE tag; "" without one.
std::string ape_title(const ReadResult& result) {
  const NativeTag* tag = result.find(TagFormat::Ape);
  if (!tag) return {};
  // Held in a local because `item` is a pointer obtained from it and is read again in the return
  // statement.
  const GenericTag generic = tag->to_generic();
  const TagItem* item = generic.first(ItemKey::TrackTitle);
  // A tag without a title item, or with one that holds no text, gives "" as well, so an empty
  // result alone does not prove that the APE tag is gone.
  return item && item->text() ? *item->text() : std::string();
}

// Runs each combination of leading tag, stored APE tag, trailing tag and new tag: 2 * 3 * 2 * 4 =
// 48 saves. Each compares the whole output, then reads it again to see that the tags are found
// where they were put.
TEST(ApeFamilySave, RendersTheApeTagInPlaceOfTheOldOne) {
  const Bytes stream = testing::mac_stream({});
  const Bytes old_ape = ape_tag({.items = {ape_item("Title", "Old title")}});
  struct Stored {
    std::string name;
    Bytes ape;
  };
  const std::vector<Stored> stored{
      {"no APE tag", {}},
      {"an APEv2 tag", old_ape},
      {"an APEv1 tag",
       ape_tag({.version = 1000, .header = false, .items = {ape_item("Title", "V1 title")}})},
  };
  // `title` is what a reader should find after the save. Empty `bytes` stand for clearing the tag,
  // so that entry expects "".
  struct NewTag {
    std::string name;
    Bytes bytes;
    std::string title;
  };
  const std::vector<NewTag> new_tags{
      {"larger", ape_tag({.items = {ape_item("Title", "New title"), ape_item("Album", "A")}}),
       "New title"},
      {"smaller", ape_tag({.header = false, .items = {ape_item("Title", "New")}}), "New"},
      {"of the old size", ape_tag({.items = {ape_item("Title", "Old size!")}}), "Old size!"},
      {"of no bytes", {}, ""},
  };
  // Index 2 is the "of the old size" entry, so it has to keep its place in the list. "Old title"
  // and "Old size!" both have 9 characters; with unequal lengths the case would only repeat
  // "larger" or "smaller".
  ASSERT_EQ(new_tags[2].bytes.size(), old_ape.size());
  const std::vector<Bytes> trailings{{}, testing::id3v1_tag("Kept v1")};
  // An empty ID3v2 tag at the start goes; one with frames is refused below.
  const std::vector<Bytes> leadings{{}, testing::id3v2_tag("Leading")};

  for (const Bytes& leading : leadings) {
    for (const Stored& old : stored) {
      for (const Bytes& trailing : trailings) {
        for (const NewTag& tag : new_tags) {
          SCOPED_TRACE(std::string(leading.empty() ? "" : "ID3v2, ") + old.name +
                       (trailing.empty() ? "" : ", ID3v1") + ", new tag " + tag.name);
          const Bytes data = concat({leading, stream, old.ape, trailing});
          auto result = testing::read_data(data);
          ASSERT_TRUE(result) << result.error().text();
          // The last argument is true just for the entry without bytes, which marks the tag as
          // empty and makes the save a clear.
          testing::put_tag(*result,
                           std::make_unique<FakeTag>(TagFormat::Ape, tag.bytes, tag.bytes.empty()));
          // The ID3v2 tag read from the file still holds its frames and would be kept. An empty
          // one in its place makes the save drop the leading bytes.
          if (!leading.empty()) {
            testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Id3v2, Bytes{}, true));
          }
          auto saved = testing::save_both(*result, data);
          ASSERT_TRUE(saved) << saved.error().text();
          // `leading` is absent here on purpose: the stream moves to the start of the file, and
          // the ID3v1 bytes stay last, unchanged, behind the new APE tag.
          EXPECT_EQ(*saved, concat({stream, tag.bytes, trailing}));

          auto again = testing::read_data(*saved);
          ASSERT_TRUE(again) << again.error().text();
          EXPECT_EQ(ape_title(*again), tag.title);
          EXPECT_EQ(again->find(TagFormat::Id3v2), nullptr);
          EXPECT_EQ(again->find(TagFormat::Id3v1) != nullptr, !trailing.empty());
        }
      }
    }
  }
}

TEST(ApeFamilySave, ATagOfTheOldSizeIsTheOnlyWrite) {
  const Bytes stream = testing::mac_stream({});
  const Bytes old_ape = ape_tag({.items = {ape_item("Title", "Old title")}});
  const Bytes new_ape = ape_tag({.items = {ape_item("Title", "New title")}});
  const Bytes data = concat({stream, old_ape, testing::id3v1_tag("V1")});
  auto result = testing::read_data(data);
  ASSERT_TRUE(result) << result.error().text();
  testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Ape, new_ape));
  // The log takes the place of the file, so the test can check which ranges were written and not
  // just the final bytes.
  testing::WriteLog log(data);
  auto saved = save(*result, log);
  ASSERT_TRUE(saved) << saved.error().text();
  // One write, within the tag, of the part that changes: the bytes around it
  // are the same in both tags.
  ASSERT_EQ(log.writes().size(), 1u);
  const ByteRange written = log.writes()[0];
  // Has to hold before the subtraction below: the offsets are unsigned, and a write starting
  // inside the audio would wrap to a huge `from`.
  ASSERT_GE(written.offset, stream.size());
  const uint64_t from = written.offset - stream.size();
  EXPECT_LE(from + written.length, new_ape.size());
  // Bytes outside the write must already match in both tags. Only "Old" and "New" differ here, so
  // the write has to cover those 3 bytes; a wider one still passes if it stays within the tag.
  EXPECT_TRUE(std::equal(old_ape.begin(), old_ape.begin() + from, new_ape.begin()));
  EXPECT_TRUE(std::equal(old_ape.begin() + from + written.length, old_ape.end(),
                         new_ape.begin() + from + written.length));
  EXPECT_FALSE(log.truncated());
}

// A new APE tag at the end can put bytes reading "TAG" at the start of the
// last 128: the file still ends with that tag, not with an ID3v1 tag.
TEST(ApeFamilySave, ANewTagAtTheEndIsNotTakenForId3v1) {
  const Bytes new_ape = ape_tag({.items = {ape_item("Title", "T")}});
  // Keeps the subtraction below from wrapping, and keeps the start of the last 128 bytes inside
  // the stream, where "TAG" can be planted.
  ASSERT_LT(new_ape.size(), 128u);
  Bytes stream = testing::mac_stream({});
  // After the save the file ends with the stream and the new tag. If the tag takes 79 bytes, "TAG"
  // goes 49 bytes before the end of the stream, and 49 + 79 = 128, just where an ID3v1 tag would
  // start.
  const size_t at = stream.size() - (128 - new_ape.size());
  stream[at] = 'T';
  stream[at + 1] = 'A';
  stream[at + 2] = 'G';
  auto result = testing::read_data(stream);
  ASSERT_TRUE(result) << result.error().text();
  testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Ape, new_ape));
  auto saved = testing::save_both(*result, stream);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, concat({stream, new_ape}));
  auto again = testing::read_data(*saved);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->find(TagFormat::Id3v1), nullptr);
  EXPECT_EQ(ape_title(*again), "T");
}

// Real files with a leading ID3v2 tag (mutagen's, mid3v2's): a save keeps
// its bytes while it holds frames, whether the APE tag is written or
// cleared, and removes it once it is empty.
TEST(ApeFamilySave, ALeadingId3v2TagKeepsItsBytesAndGoesOnlyWhenEmpty) {
  const Bytes new_ape = ape_tag({.items = {ape_item("Title", "New title")}});
  for (const std::string path :
       {"ape/id3v2-leading.ape", "ape/mid3v2-leading.ape", "mpc/sv8-id3v2-leading.mpc",
        "mpc/mid3v2-leading.mpc", "wv/mid3v2-leading.wv"}) {
    SCOPED_TRACE(path);
    const Bytes data = testing::fixture_bytes(path);
    auto result = testing::read_data(data);
    ASSERT_TRUE(result) << result.error().text();
    const NativeTag* id3v2 = result->find(TagFormat::Id3v2);
    ASSERT_NE(id3v2, nullptr);
    const GenericTag id3v2_items = id3v2->to_generic();
    // The cast is to a reference, so a layout of another type throws and fails the test instead of
    // giving a null pointer.
    const FramedRanges ranges = dynamic_cast<const FramedLayout&>(*result->layout).ranges();
    ASSERT_FALSE(ranges.leading_id3v2.empty());
    const auto at = [&](uint64_t offset) { return data.begin() + static_cast<ptrdiff_t>(offset); };
    const Bytes leading(data.begin(), at(ranges.leading_id3v2.end()));
    // The stored APE tag falls in none of the three slices, so the expected files below are built
    // without its old bytes.
    const Bytes audio(at(ranges.audio().offset), at(ranges.audio().end()));
    const Bytes id3v1(at(ranges.id3v1.offset), data.end());

    // Both passes save over the original `data`, not over the output of the pass before, so the
    // clear also starts from the file as it was stored.
    for (const bool clear : {false, true}) {
      SCOPED_TRACE(clear ? "clear" : "write");
      testing::put_tag(*result,
                       std::make_unique<FakeTag>(TagFormat::Ape, clear ? Bytes{} : new_ape, clear));
      auto saved = testing::save_both(*result, data);
      ASSERT_TRUE(saved) << saved.error().text();
      EXPECT_EQ(*saved, concat({leading, audio, clear ? Bytes{} : new_ape, id3v1}));
      auto again = testing::read_data(*saved);
      ASSERT_TRUE(again) << again.error().text();
      // Stops the test before the next line dereferences the tag.
      ASSERT_NE(again->find(TagFormat::Id3v2), nullptr);
      EXPECT_EQ(again->find(TagFormat::Id3v2)->to_generic().items, id3v2_items.items);
      EXPECT_EQ(ape_title(*again), clear ? "" : "New title");
    }

    // The last pass of the loop left a cleared APE tag in the result, so the new one is put back
    // before the ID3v2 tag is emptied.
    testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Ape, new_ape));
    testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Id3v2, Bytes{}, true));
    auto saved = testing::save_both(*result, data);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(*saved, concat({audio, new_ape, id3v1}));
    auto again = testing::read_data(*saved);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->find(TagFormat::Id3v2), nullptr);
    EXPECT_EQ(ape_title(*again), "New title");
  }
}

// A secondary tag is written back as read: an ID3v2 tag with frames that
// the file did not hold is not created.
TEST(ApeFamilySave, AnId3v2TagTheFileLacksIsNotAdded) {
  for (const std::string path : {"ape/v3990-tags.ape", "mpc/sv8-tags.mpc", "wv/tags.wv"}) {
    SCOPED_TRACE(path);
    const Bytes data = testing::fixture_bytes(path);
    auto result = testing::read_data(data);
    ASSERT_TRUE(result) << result.error().text();
    // Without this the save would replace an existing tag, and the refusal would not be tested.
    ASSERT_EQ(result->find(TagFormat::Id3v2), nullptr);
    // One byte and no empty mark: the tag counts as having content, so saving it would mean adding
    // it to the file.
    testing::put_tag(*result, std::make_unique<FakeTag>(TagFormat::Id3v2, Bytes{1}));
    auto refused = testing::save_both(*result, data);
    ASSERT_FALSE(refused);
    // The message starts with the name of the file's own type, so the expected text differs
    // between the three formats.
    EXPECT_EQ(refused.error().text(), std::string(file_type_name(result->file_type)) +
                                          std::string(": cannot add a tag of a secondary format"));
  }
}

}  // namespace
}  // namespace tagsmith::engine
