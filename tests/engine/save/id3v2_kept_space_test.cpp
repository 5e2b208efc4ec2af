// Saving MP3 files whose ID3v2 tag mutagen wrote with its own padding: a
// change that fits keeps the tag's size, so the audio stays where it was
// and saving the same tag again writes nothing; a tag that grows gets 1024
// bytes of padding, and one left with far too much padding is shrunk to
// that. Writing a front cover leaves the other picture's frame as stored.
// mutagen reads what was saved and ffmpeg decodes the same audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/id3v2/id3v2_header.h"
#include "engine/io/memory_stream.h"
#include "mpeg/read_check.h"
#include "support/decoded_audio.h"
#include "support/fixtures.h"
#include "support/saving.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine {
namespace {

using testing::Data;

constexpr uint64_t kPreferredPadding = 1024;
const std::string kPadded = "mp3/padding-1072-by-mutagen.mp3";
const std::string kMuchPadding = "mp3/padding-200k-by-mutagen.mp3";
const std::string kBackCover = "mp3/apic-back-cover-no-description.mp3";

// The size of the ID3v2 tag at the start of the bytes (0 if none).
uint64_t tag_size(const Data& data) {
  const auto header = parse_id3v2_header(data);
  return header ? header->total_size() : 0;
}

// The bytes after the ID3v2 tag: the audio and whatever follows it.
Data after_tag(const Data& data) {
  return Data(data.begin() + static_cast<std::ptrdiff_t>(tag_size(data)), data.end());
}

// The fixture read, with a new title.
ReadResult retitled(const Data& data, const std::string& title) {
  auto result = testing::read_data(data);
  EXPECT_TRUE(result) << result.error().text();
  result->find(TagFormat::Id3v2)
      ->replace_items(ItemKey::TrackTitle, {text_item(ItemKey::TrackTitle, title)});
  return std::move(*result);
}

Data saved(const ReadResult& result, const Data& data) {
  auto bytes = testing::save_both(result, data);
  EXPECT_TRUE(bytes) << bytes.error().text();
  return bytes ? std::move(*bytes) : Data{};
}

// The padding after the frames of the ID3v2.4 tag at the start of the
// bytes: what is left once the frame headers are walked.
uint64_t padding_of(const Data& data) {
  const uint64_t end = tag_size(data);
  uint64_t at = Id3v2Header::kSize;
  while (at + 10 <= end && data[at] != 0) {
    at += 10 + synchsafe_u32(data[at + 4], data[at + 5], data[at + 6], data[at + 7]);
  }
  return at <= end ? end - at : 0;
}

TEST(Id3v2KeptSpace, AChangeThatFitsKeepsTheTagSizeAndTheAudioWhereItWas) {
  const Data data = testing::fixture_bytes(kPadded);
  ASSERT_EQ(padding_of(data), 1072u);
  const Data once = saved(retitled(data, "A somewhat longer title"), data);
  EXPECT_EQ(once.size(), data.size());
  EXPECT_EQ(tag_size(once), tag_size(data));
  EXPECT_EQ(after_tag(once), after_tag(data));

  // The same title again: the tag's bytes are the stored ones, and the save
  // has nothing to write.
  const ReadResult again = retitled(once, "A somewhat longer title");
  SpanStream source(once);
  auto plan = plan_save(again, source);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_TRUE(plan->empty());
  EXPECT_EQ(saved(again, once), once);
}

// mutagen ends a text with a NUL; a new title as long as the old one keeps
// it, so the frame keeps its size and only its text changes: nothing behind
// it in the tag moves, and the save writes the text alone.
TEST(Id3v2KeptSpace, ATitleAsLongAsTheOldChangesOnlyTheText) {
  const Data data = testing::fixture_bytes(kPadded);
  auto read = testing::read_data(data);
  ASSERT_TRUE(read) << read.error().text();
  const std::string old_title = testing::title_of(*read, TagFormat::Id3v2);
  ASSERT_FALSE(old_title.empty());
  const std::string magic = "TIT2";
  const auto frame = std::search(data.begin(), data.end(), magic.begin(), magic.end());
  ASSERT_NE(frame, data.end());
  const size_t frame_at = static_cast<size_t>(frame - data.begin());
  const size_t frame_end =
      frame_at + 10 +
      synchsafe_u32(data[frame_at + 4], data[frame_at + 5], data[frame_at + 6], data[frame_at + 7]);
  ASSERT_EQ(data[frame_end - 1], 0) << "the fixture's title ends with a NUL";

  const std::string new_title(old_title.size(), 'x');
  const Data once = saved(retitled(data, new_title), data);
  ASSERT_EQ(once.size(), data.size());
  const size_t first_changed = static_cast<size_t>(
      std::mismatch(data.begin(), data.end(), once.begin()).first - data.begin());
  const size_t last_changed =
      data.size() -
      static_cast<size_t>(std::mismatch(data.rbegin(), data.rend(), once.rbegin()).first -
                          data.rbegin());
  EXPECT_GE(first_changed, frame_at + 10);
  EXPECT_LE(last_changed, frame_end - 1);
  auto again = testing::read_data(once);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(testing::title_of(*again, TagFormat::Id3v2), new_title);
  // A title of another length: the frame follows the text's length.
  const Data shorter = saved(retitled(data, "Short"), data);
  auto short_read = testing::read_data(shorter);
  ASSERT_TRUE(short_read) << short_read.error().text();
  EXPECT_EQ(testing::title_of(*short_read, TagFormat::Id3v2), "Short");
}

// In WAV and AIFF the "ID3 " chunk keeps its size, so no chunk after it moves.
TEST(Id3v2KeptSpace, AChunkOfMutagenKeepsItsSize) {
  for (const char* path : {"wav/id3-chunk-by-mutagen.wav", "aiff/id3-chunk-by-mutagen.aiff"}) {
    SCOPED_TRACE(path);
    const Data data = testing::fixture_bytes(path);
    const Data once = saved(retitled(data, "A new title"), data);
    ASSERT_EQ(once.size(), data.size());
    // Only bytes among the frames changed: the chunk header (but the ID,
    // which the save writes as "ID3 ") and the tag header are as they were.
    const std::string magic = "ID3";
    const auto tag = std::search(data.begin(), data.end(), magic.begin(), magic.end());
    ASSERT_NE(tag, data.end());
    const auto tag_at = tag - data.begin();
    Data compared = once;
    std::copy(tag - 8, tag - 4, compared.begin() + tag_at - 8);
    const size_t changed = static_cast<size_t>(
        std::mismatch(data.begin(), data.end(), compared.begin()).first - data.begin());
    const size_t last_changed = static_cast<size_t>(
        std::mismatch(data.rbegin(), data.rend(), compared.rbegin()).first - data.rbegin());
    const Data stored_tag(tag, data.end());
    EXPECT_GE(changed, static_cast<size_t>(tag_at) + Id3v2Header::kSize);
    EXPECT_LE(data.size() - last_changed, static_cast<size_t>(tag_at + tag_size(stored_tag)));
    EXPECT_EQ(saved(retitled(once, "A new title"), once), once);
  }
}

TEST(Id3v2KeptSpace, ATagThatGrowsPastItsSpaceGetsThePreferredPadding) {
  const Data data = testing::fixture_bytes(kPadded);
  const Data grown = saved(retitled(data, std::string(2000, 'x')), data);
  EXPECT_GT(tag_size(grown), tag_size(data));
  EXPECT_EQ(padding_of(grown), kPreferredPadding);
  EXPECT_EQ(after_tag(grown), after_tag(data));
}

TEST(Id3v2KeptSpace, FarTooMuchPaddingIsShrunk) {
  const Data data = testing::fixture_bytes(kMuchPadding);
  ASSERT_EQ(padding_of(data), 200u * 1024);
  const Data shrunk = saved(retitled(data, "Other"), data);
  EXPECT_EQ(padding_of(shrunk), kPreferredPadding);
  EXPECT_LT(shrunk.size(), data.size() - 190 * 1024);
  EXPECT_EQ(after_tag(shrunk), after_tag(data));
}

// The frame of the back cover as stored: "APIC", its size, flags and body.
Data stored_apic(const Data& data) {
  const std::string id = "APIC";
  const auto at = std::search(data.begin(), data.end(), id.begin(), id.end());
  if (at == data.end()) return {};
  const auto size_at = at + 4;
  const uint64_t size = synchsafe_u32(size_at[0], size_at[1], size_at[2], size_at[3]);
  return Data(at, at + 10 + static_cast<std::ptrdiff_t>(size));
}

ReadResult with_front_cover(const Data& data, const Data& image) {
  auto result = testing::read_data(data);
  EXPECT_TRUE(result) << result.error().text();
  NativeTag* tag = result->find(TagFormat::Id3v2);
  tag->remove_pictures([](uint32_t type) { return type == 3; });
  tag->add_picture(
      Picture{3, MimeType::known(MimeType::Kind::Jpeg), std::nullopt, SharedBytes::copy_of(image)},
      PicturePlace::First);
  return std::move(*result);
}

TEST(Id3v2KeptSpace, AFrontCoverLeavesTheOtherPictureAsStored) {
  const Data data = testing::fixture_bytes(kBackCover);
  const Data back = stored_apic(data);
  ASSERT_FALSE(back.empty());
  const Data jpeg = testing::fixture_bytes("misc/blue-8x8.jpg");
  const Data written = saved(with_front_cover(data, jpeg), data);
  EXPECT_NE(std::search(written.begin(), written.end(), back.begin(), back.end()), written.end())
      << "the back cover's frame changed";
  auto read_back = testing::read_data(written);
  ASSERT_TRUE(read_back);
  const GenericTag view = read_back->find(TagFormat::Id3v2)->to_generic();
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0].type_code, 3u);
  EXPECT_EQ(view.pictures[1].type_code, 4u);
  EXPECT_FALSE(view.pictures[1].description);
}

// mutagen on every save above: the tag size and title each holds, and the
// pictures (mutagen itself adds " " to the second of two empty
// descriptions when it loads them; the bytes hold none); ffmpeg decodes
// the same audio from each.
TEST(Id3v2KeptSpace, MutagenReadsTheSavesAndFfmpegDecodesTheSameAudio) {
  if (auto missing = testing::missing_tools({"ffmpeg"}, {"mutagen.id3"})) {
    return testing::skip_or_fail(*missing);
  }
  const testing::TempDir dir("kept-space");
  const Data padded = testing::fixture_bytes(kPadded);
  const Data much = testing::fixture_bytes(kMuchPadding);
  const Data covered = testing::fixture_bytes(kBackCover);
  const Data jpeg = testing::fixture_bytes("misc/blue-8x8.jpg");
  const std::vector<Data> files = {
      padded,
      saved(retitled(padded, "Kept"), padded),
      saved(retitled(padded, std::string(2000, 'x')), padded),
      much,
      saved(retitled(much, "Shrunk"), much),
      covered,
      saved(with_front_cover(covered, jpeg), covered),
  };
  std::vector<std::string> paths;
  for (const Data& file : files) {
    paths.push_back(dir.write(std::to_string(paths.size()) + ".mp3", file));
  }
  const std::string code =
      "import sys\n"
      "from mutagen.id3 import ID3\n"
      "for path in sys.argv[1:]:\n"
      "    tag = ID3(path)\n"
      "    pictures = sorted((int(p.type), p.mime, len(p.data)) for p in tag.getall('APIC'))\n"
      "    print(tag.size, str(tag.get('TIT2', ''))[:8], pictures)\n";
  const auto result = testing::run_command(testing::python_command(code, paths));
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<std::string> lines = testing::lines_of(result.output);
  ASSERT_EQ(lines.size(), files.size()) << result.output;
  const auto size_of = [&](size_t i) { return std::to_string(tag_size(files[i])); };
  const std::string png_size = std::to_string(stored_apic(covered).size() - 10 - 13);
  EXPECT_EQ(lines[1], size_of(0) + " Kept []");
  EXPECT_EQ(lines[2], size_of(2) + " xxxxxxxx []");
  EXPECT_EQ(lines[4], size_of(4) + " Shrunk []");
  EXPECT_EQ(lines[6], size_of(6) + " Back [(3, 'image/jpeg', " + std::to_string(jpeg.size()) +
                          "), (4, 'image/png', " + png_size + ")]");

  const auto decoded = testing::decoded_md5s(paths);
  for (size_t i : {1, 2, 4, 6}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(decoded[i]);
    EXPECT_EQ(decoded[i], decoded[i < 3 ? 0 : i - 1]);
  }
}

}  // namespace
}  // namespace tagsmith::engine
