// Reading a file touches its tags, its headers and a small window for the
// frame sync, never the audio: the bytes read stay the same however long the
// audio part is.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/io/block_pool.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "mpeg/stream_bytes.h"
#include "riff/chunk_bytes.h"
#include "support/counting_stream.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// Probe, header reads and the frame-sync window together stay well below this.
constexpr uint64_t kOverhead = 4096;

constexpr size_t kAudioBytes = 3 << 20;

struct Built {
  Bytes bytes;
  uint64_t tag_bytes;  // the stored size of every tag in the file
};

struct Case {
  std::string name;
  FileType type;
  std::function<Built(size_t audio_bytes)> build;
};

// A tag with enough content that reading it costs more than the overhead.
const Bytes kId3v2 = id3v2_tag("Title", 20000);

const std::vector<Case> kCases{
    {"MP3 with ID3v2 and ID3v1", FileType::Mpeg,
     [](size_t audio) {
       return Built{concat({kId3v2, mpeg_frames(audio / kMpegFrameLength), id3v1_tag("T")}),
                    kId3v2.size() + 128};
     }},
    {"MP3 with ID3v1 only", FileType::Mpeg,
     [](size_t audio) {
       return Built{concat({mpeg_frames(audio / kMpegFrameLength), id3v1_tag("T")}), 128};
     }},
    {"AAC with ID3v2", FileType::Aac,
     [](size_t audio) {
       return Built{concat({kId3v2, adts_frames(audio / kAdtsFrameLength)}), kId3v2.size()};
     }},
    {"WAV with LIST INFO and an ID3 chunk", FileType::Wav,
     [](size_t audio) {
       const Bytes info = info_list({{"INAM", "Title"}, {"IART", "Artist"}});
       const Bytes id3 = riff_chunk("ID3 ", kId3v2);
       return Built{wav(concat({fmt_chunk(), info, riff_chunk("data", filled(audio)), id3})),
                    info.size() + id3.size()};
     }},
    {"AIFF with text chunks and an ID3 chunk", FileType::Aiff,
     [](size_t audio) {
       const Bytes name = iff_chunk("NAME", text_bytes("Title"));
       const Bytes id3 = iff_chunk("ID3 ", kId3v2);
       return Built{aiff(concat({comm_chunk(), name, iff_chunk("SSND", filled(audio)), id3})),
                    name.size() + id3.size()};
     }},
};

// Probes and reads the bytes as the read operations do; the bytes read.
uint64_t bytes_read_for(const Bytes& bytes, FileType expected_type) {
  SpanStream inner(bytes);
  CountingStream counting(inner);
  auto type = probe(counting);
  EXPECT_TRUE(type && *type == expected_type);
  auto result = read(counting, expected_type);
  EXPECT_TRUE(result) << result.error().text();
  return counting.bytes_read();
}

TEST(ReadingCost, ReadsTheTagsAndASmallConstantWhateverTheAudioLength) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Built short_file = c.build(kAudioBytes);
    const Built long_file = c.build(10 * kAudioBytes);
    const uint64_t short_cost = bytes_read_for(short_file.bytes, c.type);
    const uint64_t long_cost = bytes_read_for(long_file.bytes, c.type);
    EXPECT_LE(short_cost, short_file.tag_bytes + kOverhead);
    EXPECT_EQ(long_cost, short_cost);
  }
}

// From a file, the probe reads a leading tag ahead and the reader takes the
// memory it was read into: one buffer for the tag, nothing copied into a
// second one. The same for the ID3 chunk behind the audio of a WAV file.
TEST(ReadingCost, AFileTagIsReadIntoOneBuffer) {
  const Bytes large_tag = id3v2_tag("Title", 60000);
  const std::vector<std::pair<const char*, Bytes>> files{
      {"MP3", concat({large_tag, mpeg_frames(400), id3v1_tag("T")})},
      {"WAV", wav(concat({fmt_chunk(), riff_chunk("data", filled(200000)),
                          riff_chunk("ID3 ", large_tag)}))},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    TempFile file("reading-cost-one-buffer");
    ASSERT_TRUE(write_whole_file(file.path(), bytes));
    auto stream = FileStream::open_read(file.path());
    ASSERT_TRUE(stream);
    const uint64_t lent_before = block_pool_state().lent_blocks;
    auto type = probe(*stream);
    ASSERT_TRUE(type && *type);
    auto result = read(*stream, **type);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(block_pool_state().lent_blocks, lent_before + 1);
    ASSERT_FALSE(result->tags.empty());
  }
}

}  // namespace
}  // namespace tagsmith::engine
