// Saving real FLAC files through the engine's save: in place and into new
// bytes alike, with the edits read back and the audio untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/flac/flac_layout.h"
#include "flac_save/flac_edits.h"
#include "support/counting_stream.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

uint64_t audio_offset_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FlacLayout*>(result.layout.get());
  EXPECT_NE(layout, nullptr);
  return layout ? layout->audio_offset() : 0;
}

GenericTag primary_view(const ReadResult& result) {
  const NativeTag* tag = result.find(TagFormat::VorbisComments);
  return tag ? tag->to_generic() : GenericTag{TagFormat::VorbisComments, {}, {}};
}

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

std::vector<std::string> without_key(std::vector<std::string> lines, const std::string& key) {
  std::erase_if(lines, [&](const std::string& line) { return line.rfind(key + "=", 0) == 0; });
  return lines;
}

// What each edit must leave in the tag, given the view before it.
void check_edit(const std::string& edit, const GenericTag& before, const GenericTag& after) {
  if (edit == "nothing") {
    EXPECT_EQ(summary_of(after), summary_of(before));
  } else if (edit == "title") {
    std::vector<std::string> expected = without_key(item_lines(before), "TrackTitle");
    expected.push_back("TrackTitle=New title \xE2\x98\x83");
    EXPECT_EQ(item_lines(after), expected);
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
      const auto count =
          std::count_if(after.items.begin(), after.items.end(),
                        [key = key](const TagItem& item) { return item.key == key; });
      EXPECT_EQ(count, 1) << item_key_name(key);
      ASSERT_NE(after.first(key), nullptr) << item_key_name(key);
      EXPECT_EQ(*after.first(key)->text(), text) << item_key_name(key);
    }
    EXPECT_EQ(picture_lines(after),
              (std::vector<std::string>{"picture 3 image/png - 96", "picture 4 image/jpeg - 207"}));
  } else if (edit == "cover") {
    std::vector<std::string> expected{"picture 3 image/jpeg - 207"};
    for (const Picture& picture : before.pictures) {
      if (picture.type_code == 3) continue;
      GenericTag one;
      one.pictures.push_back(picture);
      expected.push_back(summary_of(one).front());
    }
    EXPECT_EQ(picture_lines(after), expected);
    EXPECT_EQ(item_lines(after), item_lines(before));
  } else if (edit == "no pictures") {
    EXPECT_TRUE(after.pictures.empty());
    EXPECT_EQ(item_lines(after), item_lines(before));
  } else if (edit == "clear") {
    EXPECT_TRUE(after.items.empty());
    EXPECT_TRUE(after.pictures.empty());
  } else {
    ADD_FAILURE() << "no expectation for the edit " << edit;
  }
}

TEST(FlacSave, EveryEditOfEveryFixtureSavesInPlaceAsIntoNewBytesAndReadsBack) {
  for (const std::string& file : flac_fixtures()) {
    const Bytes bytes = fixture_bytes(file);
    auto before = read_all(bytes);
    ASSERT_TRUE(before) << file << ": " << before.error().text();
    const uint64_t audio_before = audio_offset_of(*before);
    for (const FlacEdit& edit : flac_edits()) {
      SCOPED_TRACE(file + ", " + edit.name);
      auto result = read_all(bytes);
      ASSERT_TRUE(result);
      edit.apply(*result);
      auto copied = save_to_bytes(*result, bytes);
      ASSERT_TRUE(copied) << copied.error().text();
      MemoryStream in_place(bytes);
      ASSERT_TRUE(save(*result, in_place));
      EXPECT_EQ(in_place.bytes(), *copied);
      if (edit.name == "nothing") {
        EXPECT_EQ(*copied, bytes);
      }

      auto after = read_all(*copied);
      ASSERT_TRUE(after) << after.error().text();
      const uint64_t audio_after = audio_offset_of(*after);
      EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(audio_before), bytes.end(),
                             copied->begin() + static_cast<std::ptrdiff_t>(audio_after),
                             copied->end()));
      check_edit(edit.name, primary_view(*before), primary_view(*after));
    }
  }
}

TEST(FlacSave, AChangeThatFitsThePaddingWritesOnlyTheMetadata) {
  const Bytes bytes = fixture_bytes("flac/padding-cuesheet-application.flac");
  for (const FlacEdit& edit : flac_edits()) {
    if (edit.name == "record") continue;  // two new pictures do not fit
    SCOPED_TRACE(edit.name);
    auto result = read_all(bytes);
    ASSERT_TRUE(result);
    const uint64_t audio_offset = audio_offset_of(*result);
    edit.apply(*result);
    MemoryStream memory(bytes);
    CountingStream counting(memory);
    ASSERT_TRUE(save(*result, counting));
    EXPECT_EQ(memory.bytes().size(), bytes.size());
    EXPECT_LE(counting.written_end(), audio_offset);
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(audio_offset), bytes.end(),
                           memory.bytes().begin() + static_cast<std::ptrdiff_t>(audio_offset)));
  }
}

TEST(FlacSave, AnId3v2TagWithFramesBeforeTheFlacDataIsRefusedAndNothingWritten) {
  const Bytes bytes = fixture_bytes("flac/id3v2-leading.flac");
  for (const FlacEdit& edit : flac_edits()) {
    SCOPED_TRACE(edit.name);
    auto result = read_all(bytes);
    ASSERT_TRUE(result);
    edit.apply(*result);
    auto copied = save_to_bytes(*result, bytes);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text(),
              "Attempted to write a tag to a format that does not support it");
    MemoryStream in_place(bytes);
    CountingStream counting(in_place);
    auto saved = save(*result, counting);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::UnsupportedTag);
    EXPECT_EQ(counting.bytes_written(), 0u);
    EXPECT_EQ(in_place.bytes(), bytes);
  }
}

TEST(FlacSave, APictureBlockPastItsLengthFieldFailsTheSaveBeforeAnyWrite) {
  const Bytes bytes = fixture_bytes("flac/full-tags.flac");
  auto result = read_all(bytes);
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
  EXPECT_EQ(counting.bytes_written(), 0u);
  EXPECT_EQ(in_place.bytes(), bytes);
}

}  // namespace
}  // namespace tagsmith::engine
