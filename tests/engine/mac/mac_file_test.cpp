// Reading Monkey's Audio files: both header layouts, damaged headers, and
// the tags around the stream.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/io/memory_stream.h"
#include "engine/mac/mac_file.h"
#include "engine/mac/mac_header.h"
#include "mac/mac_bytes.h"

namespace tagsmith::engine {
namespace {

using testing::ape_item;
using testing::ape_tag;
using testing::Bytes;
using testing::MacLayout;
using testing::OldMacLayout;

Result<ReadResult> read_bytes(const Bytes& bytes, ReadOptions options = {}) {
  MemoryStream stream(bytes);
  return read_monkeys_audio_file(stream, options);
}

// Parses the header alone, with the whole buffer given as its range from 0 to the size, so no tag
// search takes part in the result.
Result<MacHeader> header_of(const Bytes& bytes) {
  MemoryStream stream(bytes);
  return read_mac_header(stream, 0, bytes.size());
}

// The first n bytes: a stream whose declared sizes reach past its end.
Bytes cut(Bytes bytes, size_t n) {
  // resize would pad with zeros if n were larger than the stream, so callers have to pass an n
  // below its size.
  bytes.resize(n);
  return bytes;
}

const Bytes kApeTag = ape_tag({.items = {ape_item("Title", "From APE")}});

TEST(MacHeader, DescriptorLayout) {
  const Bytes bytes = testing::mac_stream({});
  auto header = header_of(bytes);
  ASSERT_TRUE(header) << header.error().text();
  EXPECT_EQ(header->version, 3990);
  EXPECT_EQ(header->channels, 2);
  EXPECT_EQ(header->bits_per_sample, 16);
  EXPECT_EQ(header->sample_rate, 44100u);
  EXPECT_EQ(header->blocks_per_frame, 73728u * 4);
  EXPECT_EQ(header->total_frames, 1u);
  // Descriptor, header, a seek table of one 4-byte entry and the stored WAV header: the audio
  // starts at 52 + 24 + 4 + 44 = 124.
  EXPECT_EQ(header->audio_start, 52u + 24 + 4 + 44);
}

TEST(MacHeader, LargerDescriptorAndHeaderAreSkipped) {
  // Both parts are larger than the 52 and 24 bytes of the plain layout. The sample rate comes out
  // right only if the header is looked for at byte 60, and the audio start only if all 28 header
  // bytes are skipped: 60 + 28 + 4 + 44 = 136.
  auto header = header_of(testing::mac_stream({.descriptor_size = 60, .header_size = 28}));
  ASSERT_TRUE(header) << header.error().text();
  EXPECT_EQ(header->sample_rate, 44100u);
  EXPECT_EQ(header->audio_start, 60u + 28 + 4 + 44);
}

TEST(MacHeader, OldLayouts) {
  using testing::kOldCreateWavHeader;
  using testing::kOldPeakLevel;
  using testing::kOldSeekElements;
  struct Case {
    const char* name;
    OldMacLayout layout;
    uint32_t blocks_per_frame;
    uint16_t bits_per_sample;
    uint64_t audio_start;
  };
  // Each audio_start is a sum of the parts present after the 32-byte header. With peak level and
  // seek elements it is 32 + 4 + 4 + 44 + 5 * 4 = 104; with a WAV header created on decoding the
  // 44 bytes drop out, leaving 32 + 2 * 4 = 40. The 3.80 files carry one more byte per seek
  // element, hence the final + 2. Blocks per frame follow from the version and, at 3.80, from the
  // compression level: 73728 at level 4000, 9216 at the default one.
  const Case cases[] = {
      {"3.97, WAV header stored", {}, 73728 * 4, 16, 32 + 44 + 2 * 4},
      {"3.97, peak level and seek elements",
       {.format_flags = kOldPeakLevel | kOldSeekElements, .seek_elements = 5},
       73728 * 4,
       16,
       32 + 4 + 4 + 44 + 5 * 4},
      {"3.97, WAV header created on decoding, 8 bits",
       {.format_flags = kOldCreateWavHeader | 1},
       73728 * 4,
       8,
       32 + 2 * 4},
      {"3.93, 24 bits", {.version = 3930, .format_flags = 8}, 73728, 24, 32 + 44 + 2 * 4},
      {"3.80 extra high",
       {.version = 3800, .compression_level = 4000},
       73728,
       16,
       32 + 44 + 2 * 4 + 2},
      {"3.80 normal", {.version = 3800}, 9216, 16, 32 + 44 + 2 * 4 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto header = header_of(testing::old_mac_stream(c.layout));
    ASSERT_TRUE(header) << header.error().text();
    EXPECT_EQ(header->blocks_per_frame, c.blocks_per_frame);
    EXPECT_EQ(header->bits_per_sample, c.bits_per_sample);
    EXPECT_EQ(header->channels, 2);
    EXPECT_EQ(header->audio_start, c.audio_start);
  }
}

TEST(MacHeader, DamagedHeadersFail) {
  Bytes wrong_signature = testing::mac_stream({});
  // The fourth byte of the signature is a space, so a check of the letters "MAC" alone would let
  // this one pass.
  wrong_signature[3] = '!';
  const Bytes descriptor_layout = testing::mac_stream({});
  const Bytes old_layout = testing::old_mac_stream({});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Sizes sit close to the limits they test: 51 is one byte short of the 52-byte descriptor, and a
  // final frame of 11 blocks is one more than its frame of 10. The cut at 40 ends inside the
  // descriptor, the one at 60 ends 8 bytes into the header behind it, and the one at 20 ends
  // inside the 32-byte old header.
  const Case cases[] = {
      {"wrong signature", wrong_signature},
      {"only the signature", testing::bytes_of("MAC ")},
      {"descriptor cut short", cut(descriptor_layout, 40)},
      {"header cut short", cut(descriptor_layout, 60)},
      {"descriptor size below its layout", testing::mac_stream({.descriptor_size = 51})},
      {"header size below its layout", testing::mac_stream({.header_size = 20})},
      {"descriptor size past the data", cut(testing::mac_stream({.descriptor_size = 1000}), 500)},
      {"seek table past the data", cut(testing::mac_stream({.seek_table_size = 1000}), 500)},
      {"stored WAV header past the data", testing::mac_stream({.wav_header_size = 0xFFFFFFFF})},
      {"no channels", testing::mac_stream({.channels = 0})},
      {"33 channels", testing::mac_stream({.channels = 33})},
      {"sample rate 0", testing::mac_stream({.sample_rate = 0})},
      {"sample rate 0xFFFFFFFF", testing::mac_stream({.sample_rate = 0xFFFFFFFF})},
      {"no bits per sample", testing::mac_stream({.bits_per_sample = 0})},
      {"no blocks per frame", testing::mac_stream({.blocks_per_frame = 0})},
      {"more frames than bytes", testing::mac_stream({.total_frames = 0xFFFFFFFF})},
      {"final frame larger than a frame",
       testing::mac_stream({.blocks_per_frame = 10, .final_frame_blocks = 11})},
      {"old header cut short", cut(old_layout, 20)},
      {"old header without channels", testing::old_mac_stream({.channels = 0})},
      {"old header without sample rate", testing::old_mac_stream({.sample_rate = 0})},
      {"old seek table past the data",
       cut(testing::old_mac_stream(
               {.format_flags = testing::kOldSeekElements, .seek_elements = 1000}),
           500)},
      {"old WAV header past the data",
       cut(testing::old_mac_stream({.wav_header_size = 1000}), 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto header = header_of(c.bytes);
    EXPECT_FALSE(header);
    // The file reader has to pass the header's failure on, not return a result without audio
    // properties.
    EXPECT_FALSE(read_bytes(c.bytes));
  }
}

TEST(MacFile, TagsInFileOrder) {
  const Bytes stream = testing::mac_stream({});
  struct Case {
    const char* name;
    Bytes trailing;
    std::vector<TagFormat> formats;
  };
  const Case cases[] = {
      {"no tags", {}, {}},
      {"APE", kApeTag, {TagFormat::Ape}},
      {"ID3v1", testing::id3v1_tag("From ID3v1"), {TagFormat::Id3v1}},
      {"APE before ID3v1",
       testing::file_of(kApeTag, {}, testing::id3v1_tag("From ID3v1")),
       {TagFormat::Ape, TagFormat::Id3v1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing part may hold two tags already joined, so the stream is in the middle and the
    // leading part stays empty.
    auto result = read_bytes(testing::file_of({}, stream, c.trailing));
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::Ape);
    EXPECT_EQ(testing::formats_of(*result), c.formats);
  }
}

// A header is checked against the audio alone: were the trailing tags'
// bytes counted, the file would read now and fail once a save shrinks them.
TEST(MacFile, HeaderIsCheckedWithoutTheTrailingTags) {
  const size_t stream_size = testing::mac_stream({}).size();
  // The tag has to be larger than the 10 surplus frames below, or counting its bytes would not
  // hide them and the test would prove nothing.
  ASSERT_GT(kApeTag.size(), 10u);
  // Ten more frames than the stream has bytes. If it had 1000, the header would claim 1010: too
  // many for the audio alone, yet few enough to pass if the tag's bytes were added.
  const auto total_frames = static_cast<uint32_t>(stream_size + 10);
  EXPECT_FALSE(read_bytes(
      testing::file_of({}, testing::mac_stream({.total_frames = total_frames}), kApeTag)));
  // The counterpart with an ordinary frame count reads, so the failure above is due to the count
  // and not to the tag.
  EXPECT_TRUE(read_bytes(testing::file_of({}, testing::mac_stream({}), kApeTag)));
  // Nor do the bytes of a leading tag count, which a save may remove.
  const Bytes id3v2 = testing::id3v2_tag("From ID3v2");
  EXPECT_FALSE(
      read_bytes(testing::file_of(id3v2, testing::mac_stream({.total_frames = total_frames}), {})));
}

TEST(MacFile, ApeTagBeforeId3v1GivesItsItems) {
  for (const Bytes& stream : {testing::mac_stream({}), testing::old_mac_stream({})}) {
    // The APE footer is not at the end of the file here: the reader has to look for it in front of
    // the ID3v1 tag. The two titles differ, so an item credited to the wrong tag shows up.
    auto result = read_bytes(testing::file_of(stream, kApeTag, testing::id3v1_tag("From ID3v1")));
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(testing::first_text(*result, TagFormat::Ape, ItemKey::TrackTitle), "From APE");
    EXPECT_EQ(testing::first_text(*result, TagFormat::Id3v1, ItemKey::TrackTitle), "From ID3v1");
  }
}

TEST(MacFile, ApeFooterLargerThanTheFileIsAudio) {
  testing::expect_oversized_ape_footer_read_as_audio(read_monkeys_audio_file,
                                                     testing::mac_stream({}));
}

TEST(MacFile, HeaderBehindALeadingId3v2Tag) {
  const Bytes id3v2 = testing::id3v2_tag("From ID3v2");
  ReadOptions no_tags;
  // Even with tags switched off the reader has to find where the leading ID3v2 tag ends, since the
  // header starts there.
  no_tags.read_tags = false;
  auto result = read_bytes(testing::file_of(id3v2, testing::mac_stream({}), kApeTag), no_tags);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->tags.empty());

  // Shows that the header behind the tag is really parsed with tags off: a reader that skipped it
  // would pass the check above but accept this sample rate.
  Bytes damaged = testing::mac_stream({.sample_rate = 0});
  EXPECT_FALSE(read_bytes(testing::file_of(id3v2, damaged, {}), no_tags));
  // The header must follow the tag itself, not its first bytes.
  EXPECT_FALSE(read_bytes(testing::file_of(id3v2, testing::bytes_of("junk"), {}), no_tags));
}

TEST(MacFile, LeadingId3v2TagIsKeptFirst) {
  // The inner file_of joins the APE and ID3v1 tags into one trailing part, since the outer call
  // has room for just one behind the stream.
  const Bytes file = testing::file_of(testing::id3v2_tag("From ID3v2"), testing::mac_stream({}),
                                      testing::file_of(kApeTag, {}, testing::id3v1_tag("v1")));
  auto result = read_bytes(file);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(testing::formats_of(*result),
            (std::vector<TagFormat>{TagFormat::Id3v2, TagFormat::Ape, TagFormat::Id3v1}));
  EXPECT_EQ(testing::first_text(*result, TagFormat::Id3v2, ItemKey::TrackTitle), "From ID3v2");
}

TEST(MacFile, ReadsHeadersAndTagsButNotTheFrames) {
  // The frames take 1 MiB while the limit below is 1024 bytes for headers and tags together, so a
  // reader that ran through the audio to reach the APE tag would fail by a wide margin.
  const Bytes file = testing::file_of(testing::mac_stream({.frame_bytes = 1 << 20}), kApeTag, {});
  EXPECT_LT(testing::bytes_read_by(read_monkeys_audio_file, file), 1024u);
}

}  // namespace
}  // namespace tagsmith::engine
