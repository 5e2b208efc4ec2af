/*
 * Builds WAV files in memory, chunk by chunk, and checks what scan_wav_file reports: the tags, the
 * chunk list, the fmt values, or the kind of error. Most tests pass their bytes through the scan
 * helper. The last one calls the scanner directly, because it needs a stream that can fail at a
 * chosen read. The shared kData and kInfo chunks are placed in different orders, and the layout
 * test derives its expected offsets from their sizes, so a change to either chunk reaches several
 * tests.
 */
#include "engine/riff/wav_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "mpeg/read_check.h"
#include "riff/chunk_bytes.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::filled;
using testing::fmt_chunk;
using testing::id3v2_tag;
using testing::info_list;
using testing::riff_chunk;
using testing::text_bytes;
using testing::wav;

// Takes its argument by value, so the caller's bytes stay whole. The count must not exceed the
// size, or the iterator would move before the beginning.
Bytes without_last(Bytes bytes, size_t count) {
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
  return bytes;
}

// The stream ends with this call while the bytes stay with the caller, so the tests inspect the
// scan result after its stream is gone.
Result<WavScan> scan(const Bytes& bytes, const ReadOptions& options = {}) {
  SpanStream stream(bytes);
  return scan_wav_file(stream, options);
}

// Takes 72 bytes in a file: an 8-byte chunk header and 64 bytes of payload. Tests below count back
// from the end of the file with these numbers.
const Bytes kData = riff_chunk("data", filled(64, 0x11));
const Bytes kInfo = info_list({{"INAM", "Info title"}});

TEST(WavFile, ReadsTheTagChunksInChunkOrder) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<TagFormat> formats;
  };
  // The expected formats are in file order, so the two cases with both INFO and ID3 differ only in
  // which comes first. A LIST that is not INFO, or has no room for its four-byte type, must yield
  // no tag and no error.
  const std::vector<Case> cases{
      {"fmt and data", wav(concat({fmt_chunk(), kData})), {}},
      {"data before fmt", wav(concat({kData, fmt_chunk()})), {}},
      {"LIST INFO only", wav(concat({fmt_chunk(), kInfo, kData})), {TagFormat::RiffInfo}},
      {"ID3 chunk",
       wav(concat({fmt_chunk(), kData, riff_chunk("ID3 ", id3v2_tag("T"))})),
       {TagFormat::Id3v2}},
      {"lower-case id3 chunk",
       wav(concat({fmt_chunk(), kData, riff_chunk("id3 ", id3v2_tag("T"))})),
       {TagFormat::Id3v2}},
      {"INFO before ID3",
       wav(concat({fmt_chunk(), kInfo, kData, riff_chunk("ID3 ", id3v2_tag("T"))})),
       {TagFormat::RiffInfo, TagFormat::Id3v2}},
      {"ID3 before INFO",
       wav(concat({riff_chunk("id3 ", id3v2_tag("T")), fmt_chunk(), kData, kInfo})),
       {TagFormat::Id3v2, TagFormat::RiffInfo}},
      {"a LIST of another type",
       wav(concat({fmt_chunk(), riff_chunk("LIST", text_bytes("adtlxxxx")), kData})),
       {}},
      {"a LIST too short for a type",
       wav(concat({fmt_chunk(), riff_chunk("LIST", {}), kData})),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->result.file_type, FileType::Wav);
    EXPECT_EQ(testing::formats(read->result), c.formats);
  }
}

TEST(WavFile, TheFirstTagOfEachFormatWins) {
  // The four tags alternate between INFO and ID3, and the two ID3 chunks differ in the case of
  // their ids. Both spellings must count as one format: the result has two tags, not four, each
  // with its "First" title.
  const Bytes bytes = wav(concat(
      {fmt_chunk(), info_list({{"INAM", "First info"}}), riff_chunk("ID3 ", id3v2_tag("First")),
       info_list({{"INAM", "Second info"}}), riff_chunk("id3 ", id3v2_tag("Second")), kData}));
  auto read = scan(bytes);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(testing::formats(read->result), (std::vector{TagFormat::RiffInfo, TagFormat::Id3v2}));
  EXPECT_EQ(testing::title_of(read->result, TagFormat::Id3v2), "First");
  EXPECT_EQ(testing::title_of(read->result, TagFormat::RiffInfo), "First info");
}

// A stored RIFF size that is wrong, odd chunk sizes and bytes after the form
// must not break the walk.
TEST(WavFile, WalksChunksWhateverTheStoredSize) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  const Bytes chunks = concat({fmt_chunk(), kInfo, kData});
  // Three payload bytes need one pad byte, so the chunk takes 8 + 3 + 1 = 12 bytes. A walk that
  // ignored the pad would look for the next header one byte early.
  const Bytes odd = riff_chunk("junk", filled(3, 0xEE));
  // These 128 bytes have the size of an ID3v1 tag. Read as a chunk header they would give the id
  // "TAGx" and the size 0x78787878, far past the end.
  const Bytes stray_tag = concat({text_bytes("TAG"), filled(125, 'x')});
  // A stored size of 4 covers just the "WAVE" type and 0 not even that, so a walk that stopped
  // there would find no fmt chunk. The 40000 zero bytes would make 5000 empty chunks if taken as
  // headers, more than the number that fails as too many chunks further down.
  const std::vector<Case> cases{
      {"RIFF size larger than the data", wav(chunks, uint32_t(chunks.size() + 4000))},
      {"RIFF size 0xFFFFFFFF", wav(chunks, 0xFFFFFFFFu)},
      {"RIFF size smaller than the data", wav(chunks, 4)},
      {"RIFF size 0", wav(chunks, 0)},
      {"an odd chunk and its pad byte before fmt", wav(concat({odd, chunks}))},
      {"a last odd chunk without its pad byte",
       wav(concat({fmt_chunk(), kInfo, riff_chunk("data", filled(5), false)}))},
      {"zero bytes after the last chunk", concat({wav(chunks), filled(100)})},
      {"zero padding inside the stored size", wav(concat({chunks, filled(40000)}))},
      {"an ID3v1 tag after the form", concat({wav(chunks), stray_tag})},
      {"a chunk past the end after the form",
       concat({wav(chunks), text_bytes("JUNK"), testing::u32(1u << 30, testing::Order::Little)})},
      {"a partial chunk header at the end", concat({wav(chunks), text_bytes("abc")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_TRUE(read) << read.error().text();
    // The title shows that the walk got past the fmt chunk and reached LIST; a successful read
    // alone would not prove it.
    EXPECT_EQ(testing::title_of(read->result, TagFormat::RiffInfo), "Info title");
  }
}

TEST(WavFile, KeepsTheChunkLayout) {
  const Bytes odd = riff_chunk("junk", filled(3, 0xEE));
  const Bytes bytes = wav(concat({fmt_chunk(2, 44100), odd, kInfo, kData}));
  auto read = scan(bytes);
  ASSERT_TRUE(read) << read.error().text();
  std::vector<std::tuple<std::string, uint64_t, uint32_t>> layout;
  for (const IffChunk& chunk : read->form.chunks) {
    layout.emplace_back(std::string(chunk_id_text(chunk.id)), chunk.offset, chunk.size);
  }
  // The form header takes 12 bytes, the fmt chunk 8 + 16 = 24, and the odd chunk 12 with its pad,
  // which puts LIST at offset 48.
  const uint64_t info_at = 12 + 24 + 12;
  // Offsets point at the chunk header, while sizes count the payload without header or pad: "junk"
  // has size 3 although the next chunk starts 12 bytes later.
  const std::vector<std::tuple<std::string, uint64_t, uint32_t>> expected{
      {"fmt ", 12, 16},
      {"junk", 12 + 24, 3},
      {"LIST", info_at, uint32_t(kInfo.size() - 8)},
      {"data", info_at + kInfo.size(), 64},
  };
  EXPECT_EQ(layout, expected);
  // The RIFF size leaves out its own id and size field, 8 bytes together.
  EXPECT_EQ(read->form.declared_size, bytes.size() - 8);
  EXPECT_EQ(read->format.channels, 2);
  EXPECT_EQ(read->format.sample_rate, 44100u);
}

TEST(WavFile, FailsOnDamagedOrTruncatedStructures) {
  struct Case {
    std::string name;
    Bytes bytes;
    ErrorKind kind;
  };
  // Drops the 8-byte header, cuts or zero-fills the payload to the given size and wraps it again.
  // The new header matches the new size, so the chunk itself is intact and only its content is too
  // short.
  auto fmt_payload = [](uint16_t channels, uint32_t rate, size_t size) {
    const Bytes whole_chunk = fmt_chunk(channels, rate);
    Bytes bytes(whole_chunk.begin() + 8, whole_chunk.end());
    bytes.resize(size, 0);
    return riff_chunk("fmt ", bytes);
  };
  Bytes many_chunks;
  // Each empty chunk is just its 8-byte header. With the fmt chunk in front, the file holds 4098
  // chunks, all well formed, so their number is what must make the scan fail.
  for (int i = 0; i < 4097; ++i) {
    const Bytes empty_chunk = riff_chunk("junk", {});
    many_chunks.insert(many_chunks.end(), empty_chunk.begin(), empty_chunk.end());
  }
  const Bytes whole = wav(concat({fmt_chunk(), kData}));
  // The whole file has 12 + 24 + 72 = 108 bytes. Cutting at 10 ends inside the form header;
  // cutting at 30 leaves 10 of the 16 fmt payload bytes. The LIST case loses one byte of its last
  // chunk, which is an error there, unlike for a data chunk. The two ID3 cases expect other kinds:
  // a bad tag inside a sound file must fail the scan too.
  const std::vector<Case> cases{
      {"empty", {}, ErrorKind::BadData},
      {"a RIFF header cut short", Bytes(whole.begin(), whole.begin() + 10), ErrorKind::BadData},
      {"big-endian RIFX", concat({text_bytes("RIFX"), Bytes(whole.begin() + 4, whole.end())}),
       ErrorKind::BadData},
      {"an AVI form",
       concat({Bytes(whole.begin(), whole.begin() + 8), text_bytes("AVI "),
               Bytes(whole.begin() + 12, whole.end())}),
       ErrorKind::BadData},
      {"no fmt chunk", wav(concat({kInfo, kData})), ErrorKind::BadData},
      {"fmt of 14 bytes", wav(concat({fmt_payload(1, 8000, 14), kData})), ErrorKind::BadData},
      {"fmt without channels", wav(concat({fmt_chunk(0, 8000), kData})), ErrorKind::BadData},
      {"fmt without sample rate", wav(concat({fmt_chunk(1, 0), kData})), ErrorKind::BadData},
      {"a LIST chunk past the end", without_last(wav(concat({fmt_chunk(), kData, kInfo})), 1),
       ErrorKind::BadData},
      {"truncated in the fmt chunk", Bytes(whole.begin(), whole.begin() + 30), ErrorKind::BadData},
      {"too many chunks", wav(concat({fmt_chunk(), many_chunks})), ErrorKind::BadData},
      {"an unusable ID3 chunk",
       wav(concat({fmt_chunk(), kData, riff_chunk("ID3 ", id3v2_tag("T", 0, 5))})),
       ErrorKind::Id3v2},
      {"an ID3 chunk that is no tag", wav(concat({fmt_chunk(), riff_chunk("ID3 ", filled(20))})),
       ErrorKind::FakeTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().text();
    if (c.kind == ErrorKind::BadData) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(read.error().text().rfind("Wav: ", 0), 0u);
    }
  }
}

// A WAV file written to a pipe cannot go back to fix its sizes: its "data"
// chunk declares 0xFFFFFFFF bytes (ffmpeg) or a guess (sox), and so does a
// file cut short. The audio then runs to the end of the data.
TEST(WavFile, AnAudioChunkPastTheEndRunsToTheEndOfTheData) {
  Bytes streamed =
      wav(concat({fmt_chunk(), kInfo, riff_chunk("data", filled(64, 0x11))}), 0xFFFFFFFF);
  // The data chunk is the last 72 bytes: 4 of id, 4 of size and 64 of payload. Its size field
  // therefore starts 68 bytes before the end.
  streamed[streamed.size() - 68] = 0xFF;  // the data chunk's size: 0xFFFFFFFF
  streamed[streamed.size() - 67] = 0xFF;
  streamed[streamed.size() - 66] = 0xFF;
  streamed[streamed.size() - 65] = 0xFF;
  const Bytes whole = wav(concat({fmt_chunk(), kInfo, kData}));
  // Removes 10 of the 64 payload bytes while the chunk header still declares 64.
  const Bytes cut_short(whole.begin(), whole.end() - 10);
  for (const Bytes* bytes : std::initializer_list<const Bytes*>{&streamed, &cut_short}) {
    auto read = scan(*bytes);
    ASSERT_TRUE(read) << read.error().text();
    const IffChunk* data = read->form.first("data");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->open_ended);
    // The reported size is what is really there, not what the header declares: 64 bytes for the
    // streamed file and 54 for the one cut short.
    EXPECT_EQ(data->payload_offset() + data->size, bytes->size());
    ASSERT_EQ(read->result.tags.size(), 1u);
    EXPECT_EQ(read->result.tags[0]->format(), TagFormat::RiffInfo);
  }
}

TEST(WavFile, EveryFailedReadFailsTheRead) {
  const Bytes bytes = wav(concat({fmt_chunk(), kInfo, kData, riff_chunk("ID3 ", id3v2_tag("T"))}));
  SpanStream inner(bytes);
  testing::CountingStream counting(inner);
  // This clean run only counts the reads. The loop relies on the scanner making the same reads for
  // the same bytes, so that each number up to the count is reached.
  ASSERT_TRUE(scan_wav_file(counting, {}));
  for (uint64_t n = 1; n <= counting.reads(); ++n) {
    SCOPED_TRACE(n);
    SpanStream fresh(bytes);
    testing::CountingStream failing(fresh);
    failing.fail_read_number(n);
    auto read = scan_wav_file(failing, {});
    // A scanner that took a failed read for the end of the data could still succeed or report
    // BadData. Both would fail here, since the error must stay Io.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  }
}

}  // namespace
}  // namespace tagsmith::engine
