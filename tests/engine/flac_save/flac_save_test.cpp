// Saving real FLAC files through the engine's save: in place and into new
// bytes alike, with the edits read back and the audio untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/flac/flac_layout.h"
#include "flac_save/flac_edits.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// Gives the offset at which the audio begins, from the layout the read kept. A function that
// returns a value can't use ASSERT, so a layout of another type is only recorded as a failure and
// the offset falls back to 0.
uint64_t audio_offset_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FlacLayout*>(result.layout.get());
  EXPECT_NE(layout, nullptr);
  return layout ? layout->audio_offset() : 0;
}

TEST(FlacSave, EveryEditOfEveryFixtureSavesInPlaceAsIntoNewBytesAndReadsBack) {
  for (const std::string& file : flac_fixtures()) {
    const Bytes bytes = fixture_bytes(file);
    auto before = read_data(bytes);
    ASSERT_TRUE(before) << file << ": " << before.error().text();
    const uint64_t audio_before = audio_offset_of(*before);
    for (const VorbisEdit& edit : flac_edits()) {
      SCOPED_TRACE(file + ", " + edit.name);
      // Each edit starts from a fresh read because apply changes the result it is given. The
      // result in before stays unedited and serves check as the reference for every edit.
      auto result = read_data(bytes);
      ASSERT_TRUE(result);
      edit.apply(*result);
      auto copied = save_both(*result, bytes);
      ASSERT_TRUE(copied) << copied.error().text();
      // With no change made, the whole file has to come back byte for byte, metadata included, not
      // just the audio.
      if (edit.name == "nothing") {
        EXPECT_EQ(*copied, bytes);
      }

      auto after = read_data(*copied);
      ASSERT_TRUE(after) << after.error().text();
      const uint64_t audio_after = audio_offset_of(*after);
      // Each side starts at its own audio offset, since an edit may change the length of the
      // metadata. With both ends given, std::equal also compares the lengths, so audio cut short
      // or bytes added after it fail as well.
      EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(audio_before), bytes.end(),
                             copied->begin() + static_cast<std::ptrdiff_t>(audio_after),
                             copied->end()));
      edit.check(primary_view(*before), primary_view(*after));
    }
  }
}

TEST(FlacSave, AChangeThatFitsThePaddingWritesOnlyTheMetadata) {
  const Bytes bytes = fixture_bytes("flac/padding-cuesheet-application.flac");
  for (const VorbisEdit& edit : flac_edits()) {
    if (edit.name == "record") continue;  // two new pictures do not fit
    SCOPED_TRACE(edit.name);
    auto result = read_data(bytes);
    ASSERT_TRUE(result);
    // Taken before the edit: this is where the audio lies in the stored file. The same offset
    // serves both sides of the comparison below, because the audio must not move.
    const uint64_t audio_offset = audio_offset_of(*result);
    edit.apply(*result);
    MemoryStream memory(bytes);
    CountingStream counting(memory);
    ASSERT_TRUE(save(*result, counting));
    EXPECT_EQ(memory.bytes().size(), bytes.size());
    // The comparison of the audio can't tell untouched bytes from bytes rewritten with the same
    // values; the end of the written range can. It may equal the offset, when the metadata is
    // written right up to the audio.
    EXPECT_LE(counting.written_end(), audio_offset);
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(audio_offset), bytes.end(),
                           memory.bytes().begin() + static_cast<std::ptrdiff_t>(audio_offset)));
  }
}

// Files tagged by mid3v2 (and by mutagen) after the FLAC encoder: every edit
// keeps the ID3v2 tag's bytes, and what follows them is what the same edit
// makes of the FLAC data alone.
TEST(FlacSave, ALeadingId3v2TagKeepsItsBytesAndTheFlacDataSavesAsWithoutIt) {
  for (const std::string file : {"flac/id3v2-leading.flac", "flac/mid3v2-leading.flac"}) {
    const Bytes bytes = fixture_bytes(file);
    auto before = read_data(bytes);
    ASSERT_TRUE(before) << file << ": " << before.error().text();
    ASSERT_NE(before->find(TagFormat::Id3v2), nullptr) << file;
    const auto* layout = dynamic_cast<const FlacLayout*>(before->layout.get());
    ASSERT_NE(layout, nullptr);
    // Splits the file at the FLAC marker: what stands before it is the tag to keep, and the rest
    // is a FLAC file in its own right, edited and saved separately as the reference.
    const auto marker = bytes.begin() + static_cast<std::ptrdiff_t>(layout->marker_offset());
    const Bytes id3v2(bytes.begin(), marker);
    const Bytes flac(marker, bytes.end());
    ASSERT_FALSE(id3v2.empty());
    for (const VorbisEdit& edit : flac_edits()) {
      SCOPED_TRACE(file + ", " + edit.name);
      auto result = read_data(bytes);
      auto alone = read_data(flac);
      ASSERT_TRUE(result && alone);
      edit.apply(*result);
      edit.apply(*alone);
      auto copied = save_both(*result, bytes);
      ASSERT_TRUE(copied) << copied.error().text();
      auto expected = save_both(*alone, flac);
      ASSERT_TRUE(expected) << expected.error().text();
      // The kept tag in front of the separately saved FLAC data is the whole file to expect, so
      // one comparison covers both parts.
      expected->insert(expected->begin(), id3v2.begin(), id3v2.end());
      EXPECT_EQ(*copied, *expected);
      auto after = read_data(*copied);
      ASSERT_TRUE(after) << after.error().text();
      ASSERT_NE(after->find(TagFormat::Id3v2), nullptr);
      EXPECT_EQ(after->find(TagFormat::Id3v2)->to_generic().items,
                before->find(TagFormat::Id3v2)->to_generic().items);
    }
  }
}

TEST(FlacSave, APictureBlockPastItsLengthFieldFailsTheSaveBeforeAnyWrite) {
  const Bytes bytes = fixture_bytes("flac/full-tags.flac");
  auto result = read_data(bytes);
  ASSERT_TRUE(result);
  Picture huge;
  huge.type_code = 3;
  huge.data = Bytes(kMaxFlacBlockLength, 0);  // with the structure's fields, past 16 MiB - 1
  primary_tag(*result).add_picture(std::move(huge), PicturePlace::First);
  MemoryStream in_place(bytes);
  CountingStream counting(in_place);
  auto saved = save(*result, counting);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "Attempted to read/write an abnormally large amount of data");
  // Equal bytes alone would also pass if the save had written the old content again; the count
  // shows that nothing was written at all.
  EXPECT_EQ(counting.bytes_written(), 0u);
  EXPECT_EQ(in_place.bytes(), bytes);
}

}  // namespace
}  // namespace tagsmith::engine
