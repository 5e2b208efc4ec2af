/*
 * Builds MPEG audio files in memory from frames, junk and ID3 tags, scans them with scan_mpeg_file
 * and checks where the scan places the first frame, the leading tags and the end of the audio.
 * Most tests go through a small helper that takes plain bytes; accepted and rejected inputs are
 * listed in tables, with the byte limits tested on both sides. The last test drives the scanner
 * through a counting stream instead, so that it can make a chosen read fail.
 */
#include "engine/mpeg/mpeg_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/io/memory_stream.h"
#include "mpeg/read_check.h"
#include "mpeg/stream_bytes.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::filled;
using testing::id3v1_tag;
using testing::id3v2_tag;
using testing::kMpegHeader;
using testing::mpeg_frames;

// The stream exists only during this call, so the tests look at the result after it is gone.
Result<MpegScan> scan(const Bytes& bytes, const ReadOptions& options = {}) {
  SpanStream stream(bytes);
  return scan_mpeg_file(stream, options);
}

// first_frame counts from the start of the file, including any tags and junk before the frame;
// formats lists the tags in the order they are expected in the result.
struct FoundCase {
  std::string name;
  Bytes bytes;
  uint64_t first_frame;
  std::vector<TagFormat> formats;
};

TEST(MpegFile, FindsTheFirstFrameAndTheTags) {
  // This tag takes 125 bytes: a 10-byte header, a 15-byte title frame and 100 bytes of padding.
  // After it and 1024 junk bytes the first frame is at 1149, so the junk limit counts from the end
  // of the tag.
  const Bytes tag = id3v2_tag("Lead", 100);
  // The bitrate index in the third byte is 0, so the header alone does not give a frame length.
  // Three copies of 100 bytes put equal headers at a regular distance.
  Bytes free_format{0xFF, 0xE7, 0x08, 0xC0};
  free_format.resize(100);
  // In the row with a lone header, the frame it announces would end at 417. The real frames start
  // at 10, so 417 falls in the zero payload of the first one and no header is found there. The
  // single frame after 10 junk bytes has no successor either, but ends exactly with the data and
  // is accepted.
  const std::vector<FoundCase> cases{
      {"frames only", mpeg_frames(3), 0, {}},
      {"1024 junk bytes (the limit)", concat({filled(1024, 0x55), mpeg_frames(3)}), 1024, {}},
      {"ID3v1 only", concat({mpeg_frames(3), id3v1_tag("End")}), 0, {TagFormat::Id3v1}},
      {"ID3v2 and ID3v1",
       concat({tag, mpeg_frames(3), id3v1_tag("End")}),
       tag.size(),
       {TagFormat::Id3v2, TagFormat::Id3v1}},
      {"1024 junk bytes after ID3v2",
       concat({tag, filled(1024), mpeg_frames(3)}),
       tag.size() + 1024,
       {TagFormat::Id3v2}},
      {"a second ID3v2 tag is skipped",
       concat({tag, id3v2_tag("Second"), mpeg_frames(3)}),
       tag.size() + id3v2_tag("Second").size(),
       {TagFormat::Id3v2}},
      // Sync-like bytes with reserved fields (version 01, layer 00, bitrate 15,
      // sample rate 3) and an ADTS header are junk, not frames.
      {"false syncs before the frame",
       concat({Bytes{0xFF, 0xEB, 0x90, 0x64, 0xFF, 0xF9, 0x90, 0x64, 0xFF, 0xFB, 0xF0, 0x64,
                     0xFF, 0xFB, 0x9C, 0x64, 0xFF, 0xF1, 0x50, 0x80, 0x19, 0x1F, 0xFC},
               mpeg_frames(1)}),
       23,
       {}},
      {"free-format MPEG-2.5 layer I", concat({free_format, free_format, free_format}), 0, {}},
      {"a frame that ends the data", concat({filled(10, 1), mpeg_frames(1)}), 10, {}},
      // A header whose frame leads nowhere is junk: the search goes on.
      {"a lone header before the frames", concat({kMpegHeader, filled(6), mpeg_frames(2)}), 10, {}},
  };
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->result.file_type, FileType::Mpeg);
    EXPECT_EQ(read->layout.first_frame, c.first_frame);
    EXPECT_EQ(testing::formats(read->result), c.formats);
  }
}

// The second tag gives no title, yet its bytes still belong to the leading tags, so
// leading_tags_end lies behind both.
TEST(MpegFile, KeepsTheFirstOfSeveralLeadingTags) {
  const Bytes first = id3v2_tag("First");
  const Bytes second = id3v2_tag("Second");
  auto read = scan(concat({first, second, mpeg_frames(2)}));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(testing::title_of(read->result, TagFormat::Id3v2), "First");
  EXPECT_EQ(read->layout.leading_tags_end, first.size() + second.size());
}

TEST(MpegFile, LayoutBoundsTheAudio) {
  const Bytes tag = id3v2_tag("T", 20);
  const Bytes audio = mpeg_frames(4);
  const Bytes bytes = concat({tag, audio, id3v1_tag("End")});
  auto read = scan(bytes);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->layout.leading_tags_end, tag.size());
  EXPECT_EQ(read->layout.first_frame, tag.size());
  // The end is exclusive and leaves out the ID3v1 tag: 42 bytes of ID3v2 plus 4 * 417 of audio
  // give 1710 in a file of 1838 bytes.
  EXPECT_EQ(read->layout.audio_end, tag.size() + audio.size());
  EXPECT_EQ(read->first_frame.version, MpegVersion::V1);
  EXPECT_EQ(read->first_frame.layer, 3);
}

struct FailCase {
  std::string name;
  Bytes bytes;
  ErrorKind kind;
};

TEST(MpegFile, FailsWithoutAUsableFrameOrTag) {
  // Varies the second and third header bytes, which hold version, layer, bitrate and sample rate.
  // Each result is a whole file of 4 bytes.
  auto header = [](uint8_t b1, uint8_t b2) { return Bytes{0xFF, b1, b2, 0x64}; };
  // The rows with 1025 junk bytes are one past the limit and fail although good frames follow. The
  // tag with major version 5 is the one row that must report an ID3v2 error rather than bad MPEG
  // data.
  const std::vector<FailCase> cases{
      {"empty", {}, ErrorKind::BadData},
      {"1025 junk bytes", concat({filled(1025, 0x55), mpeg_frames(2)}), ErrorKind::BadData},
      {"1025 junk bytes after ID3v2", concat({id3v2_tag("T"), filled(1025), mpeg_frames(2)}),
       ErrorKind::BadData},
      {"an ID3v2 tag and nothing else", id3v2_tag("T", 64), ErrorKind::BadData},
      {"reserved version", header(0xEB, 0x90), ErrorKind::BadData},
      {"reserved layer", header(0xF9, 0x90), ErrorKind::BadData},
      {"bitrate index 15", header(0xFB, 0xF0), ErrorKind::BadData},
      {"sample-rate index 3", header(0xFB, 0x9C), ErrorKind::BadData},
      {"a header cut short", Bytes{0xFF, 0xFB, 0x90}, ErrorKind::BadData},
      {"ADTS frames", testing::adts_frames(2), ErrorKind::BadData},
      {"an unusable ID3v2 tag", concat({id3v2_tag("T", 0, 5), mpeg_frames(2)}), ErrorKind::Id3v2},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().text();
    if (c.kind == ErrorKind::BadData) {
      // A result of 0 from rfind with position 0 means that the text starts with the prefix.
      EXPECT_EQ(read.error().text().rfind("Mpeg: ", 0), 0u);
    }
  }
}

TEST(MpegFile, HonoursASmallerJunkLimit) {
  ReadOptions options;
  options.max_junk_bytes = 16;
  EXPECT_TRUE(scan(concat({filled(16), mpeg_frames(1)}), options));
  EXPECT_FALSE(scan(concat({filled(17), mpeg_frames(1)}), options));
}

TEST(MpegFile, EveryFailedReadFailsTheRead) {
  // The tags at both ends and the junk between them make the scan read in several places, so
  // failures are tried beyond the frame search.
  const Bytes bytes = concat({id3v2_tag("T"), filled(5), mpeg_frames(3), id3v1_tag("End")});
  SpanStream inner(bytes);
  testing::CountingStream counting(inner);
  ASSERT_TRUE(scan_mpeg_file(counting, {}));
  const uint64_t reads = counting.reads();
  for (uint64_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE(n);
    // Each round needs a new stream, since the previous scan has moved the position of the old
    // one.
    SpanStream fresh(bytes);
    testing::CountingStream failing(fresh);
    failing.fail_read_number(n);
    auto read = scan_mpeg_file(failing, {});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  }
}

}  // namespace
}  // namespace tagsmith::engine
