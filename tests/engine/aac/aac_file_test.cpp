/*
 * Tests the AAC reader on byte strings built in memory, from single ADTS headers up to whole
 * files. The header tests call parse_adts_header directly; the file tests run scan_aac_file and
 * compare the offset of the first frame, the tag formats found, or the kind of error. One test
 * counts the bytes read, to hold the scan to a few small reads.
 */
#include "engine/aac/aac_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "mpeg/read_check.h"
#include "mpeg/stream_bytes.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::adts_frames;
using testing::adts_header;
using testing::Bytes;
using testing::concat;
using testing::filled;
using testing::id3v1_tag;
using testing::id3v2_tag;

// The stream ends with this call, so the tests look only at what the scan returned, while the
// bytes stay with the caller.
Result<AacScan> scan(const Bytes& bytes) {
  SpanStream stream(bytes);
  return scan_aac_file(stream, {});
}

TEST(AdtsHeader, ChecksTheFieldsWithReservedValues) {
  struct Case {
    std::string name;
    Bytes bytes;
    bool valid;
  };
  // The limits are tried from both sides: a frame length counts its own header, so 7 passes and 6
  // fails, or 9 and 8 with a CRC. The layer and sync rows hold a header of frame length 200 in
  // which only the second byte is wrong.
  const std::vector<Case> cases{
      {"44.1 kHz", adts_header(4, 200), true},
      {"sampling index 12 (7350 Hz)", adts_header(12, 200), true},
      {"sampling index 13", adts_header(13, 200), false},
      {"sampling index 15 (escape)", adts_header(15, 200), false},
      {"frame length = header length", adts_header(4, 7), true},
      {"frame length < header length", adts_header(4, 6), false},
      {"with CRC, 9 bytes", adts_header(4, 9, true), true},
      {"with CRC, 8 bytes", adts_header(4, 8, true), false},
      {"layer 01 (an MPEG audio header)", Bytes{0xFF, 0xF3, 0x50, 0x80, 0x19, 0x1F, 0xFC}, false},
      {"11-bit sync only", Bytes{0xFF, 0xE1, 0x50, 0x80, 0x19, 0x1F, 0xFC}, false},
      {"six bytes", Bytes{0xFF, 0xF1, 0x50, 0x80, 0x19, 0x1F}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_adts_header(c.bytes).has_value(), c.valid);
  }
}

TEST(AdtsHeader, DecodesTheFields) {
  // The length 0x1ABC needs all 13 bits of its field, which spans three bytes as 3, 0x57 and 4; a
  // wrong shift or mask in one of them changes the result.
  auto header = parse_adts_header(adts_header(3, 0x1ABC, true));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->sampling_frequency_index, 3);
  EXPECT_EQ(header->frame_length, 0x1ABC);
  EXPECT_EQ(header->channel_configuration, 1);
  EXPECT_EQ(header->profile, 1);
  EXPECT_TRUE(header->crc_protected);
  // The seven fixed bytes and the two of the CRC.
  EXPECT_EQ(header->header_length(), 9u);
}

TEST(AacFile, FindsTheFirstFrameAndTheTags) {
  struct Case {
    std::string name;
    Bytes bytes;
    uint64_t first_frame;
    std::vector<TagFormat> formats;
  };
  const Bytes tag = id3v2_tag("Lead", 30);
  // Junk may be as long as 1024 bytes, the last offset at which a frame is still found. Offsets 10
  // and 14 come from the seven-byte headers: 7 + 3 filler bytes, and 7 + 7. Two leading ID3v2 tags
  // are both skipped but give one format entry.
  const std::vector<Case> cases{
      {"frames only", adts_frames(3), 0, {}},
      {"1024 junk bytes", concat({filled(1024, 0x55), adts_frames(2)}), 1024, {}},
      {"ID3v1 only", concat({adts_frames(3), id3v1_tag("End")}), 0, {TagFormat::Id3v1}},
      {"ID3v2 and ID3v1",
       concat({tag, adts_frames(3), id3v1_tag("End")}),
       tag.size(),
       {TagFormat::Id3v2, TagFormat::Id3v1}},
      {"two leading ID3v2 tags",
       concat({tag, id3v2_tag("x"), filled(3), adts_frames(1)}),
       tag.size() + id3v2_tag("x").size() + 3,
       {TagFormat::Id3v2}},
      // A header whose frame leads nowhere is junk: the search goes on.
      {"a lone header before the frames",
       concat({adts_header(4, 200), filled(3), adts_frames(2)}),
       10,
       {}},
      {"an invalid header before the frame",
       concat({adts_header(13, 200), adts_header(4, 5), adts_frames(1)}),
       14,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    // Stops the test here, since the lines below read through the result.
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->result.file_type, FileType::Aac);
    EXPECT_EQ(read->layout.first_frame, c.first_frame);
    EXPECT_EQ(testing::formats(read->result), c.formats);
  }
}

TEST(AacFile, FailsWithoutAUsableFrameOrTag) {
  struct Case {
    std::string name;
    Bytes bytes;
    ErrorKind kind;
  };
  // With 1025 junk bytes the frames start one byte too late. A readable tag does not make up for
  // missing frames, and a broken ID3v2 tag fails the scan with its own error kind even though good
  // frames follow it.
  const std::vector<Case> cases{
      {"empty", {}, ErrorKind::BadData},
      {"1025 junk bytes", concat({filled(1025, 0x55), adts_frames(2)}), ErrorKind::BadData},
      {"MPEG audio frames", testing::mpeg_frames(2), ErrorKind::BadData},
      {"a header cut short", Bytes{0xFF, 0xF1, 0x50, 0x80, 0x19, 0x1F}, ErrorKind::BadData},
      {"an ID3v2 tag and nothing else", id3v2_tag("T", 10), ErrorKind::BadData},
      {"an unusable ID3v2 tag", concat({id3v2_tag("T", 0, 5), adts_frames(2)}), ErrorKind::Id3v2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().text();
    if (c.kind == ErrorKind::BadData) {
      // rfind from position 0 can match only at the start, so this checks the prefix of the
      // message.
      EXPECT_EQ(read.error().text().rfind("Aac: ", 0), 0u);
    }
  }
}

// AAC files carry no APE tag: the reader looks at the ID3v1 tag only, so
// nothing before the last 128 bytes is read at the end of the file.
TEST(AacFile, ReadsOnlyTheLastBlockAtTheEnd) {
  const Bytes audio = adts_frames(50);
  const Bytes bytes = concat({audio, id3v1_tag("End")});
  SpanStream inner(bytes);
  testing::CountingStream counting(inner);
  auto read = scan_aac_file(counting, {});
  ASSERT_TRUE(read) << read.error().text();
  // The audio ends where the ID3v1 tag begins, so the tag's 128 bytes do not count as audio.
  EXPECT_EQ(read->layout.audio_end, audio.size());
  // The ID3v2 probe (10), the sync window (1024 + 7) and the ID3v1 tag.
  EXPECT_LE(counting.bytes_read(), 10u + 1024u + 7u + 128u);
}

}  // namespace
}  // namespace tagsmith::engine
