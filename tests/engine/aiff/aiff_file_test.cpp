/*
 * Checks the AIFF reader on forms assembled chunk by chunk in memory. Most tests pass their bytes
 * through scan, which runs scan_aiff_file with default options, and then look at the tags in chunk
 * order, the common chunk or the error. A COMM chunk must be present and complete, while stored
 * sizes of the form and of the sound chunk may disagree with the data. The last test drives the
 * reader through a counting stream to make its reads fail one at a time.
 */
#include "engine/aiff/aiff_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/aiff/aiff_text_keys.h"
#include "engine/aiff/aiff_text_tag.h"
#include "engine/io/memory_stream.h"
#include "mpeg/read_check.h"
#include "riff/chunk_bytes.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::aiff;
using testing::Bytes;
using testing::comm_chunk;
using testing::comm_payload;
using testing::concat;
using testing::extended;
using testing::filled;
using testing::id3v2_tag;
using testing::iff_chunk;
using testing::text_bytes;

// Works on its own copy, so the caller's bytes stay whole. The count must not exceed the size, or
// the erase would start before the beginning.
Bytes without_last(Bytes bytes, size_t count) {
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
  return bytes;
}

Result<AiffScan> scan(const Bytes& bytes) {
  SpanStream stream(bytes);
  return scan_aiff_file(stream, {});
}

// An SSND chunk: offset, block size and the sample data.
const Bytes kSound = iff_chunk("SSND", concat({filled(8), filled(64, 0x22)}));

TEST(AiffFile, ReadsTheTagChunksInChunkOrder) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<TagFormat> formats;
  };
  const Bytes name = iff_chunk("NAME", text_bytes("Title"));
  // The text chunks together make one tag, which takes its place in the list from the first of
  // them: with ID3, NAME, SSND, ANNO the result is Id3v2, then AiffText, and the late ANNO adds no
  // third entry. The ID3 chunk is found under either case of its id, and COMM may come after SSND.
  const std::vector<Case> cases{
      {"COMM and SSND", aiff(concat({comm_chunk(), kSound})), {}},
      {"SSND before COMM", aiff(concat({kSound, comm_chunk()})), {}},
      {"AIFF-C", aiff(concat({comm_chunk("sowt"), kSound}), "AIFC"), {}},
      {"text chunks only", aiff(concat({comm_chunk(), name, kSound})), {TagFormat::AiffText}},
      {"ID3 chunk",
       aiff(concat({comm_chunk(), kSound, iff_chunk("ID3 ", id3v2_tag("T"))})),
       {TagFormat::Id3v2}},
      {"lower-case id3 chunk",
       aiff(concat({comm_chunk(), kSound, iff_chunk("id3 ", id3v2_tag("T"))})),
       {TagFormat::Id3v2}},
      {"text before ID3",
       aiff(concat({comm_chunk(), name, kSound, iff_chunk("ID3 ", id3v2_tag("T"))})),
       {TagFormat::AiffText, TagFormat::Id3v2}},
      {"ID3 before text, more text after",
       aiff(concat({iff_chunk("ID3 ", id3v2_tag("T")), comm_chunk(), name, kSound,
                    iff_chunk("ANNO", text_bytes("x"))})),
       {TagFormat::Id3v2, TagFormat::AiffText}},
      {"AIFF-C with ID3",
       aiff(concat({comm_chunk("NONE"), kSound, iff_chunk("ID3 ", id3v2_tag("T"))}), "AIFC"),
       {TagFormat::Id3v2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->result.file_type, FileType::Aiff);
    EXPECT_EQ(testing::formats(read->result), c.formats);
  }
}

TEST(AiffFile, CollectsEveryTextChunkIntoOneTag) {
  // "Title" has 5 bytes and the last note 7, so the walk has to step over a pad byte after each.
  // The explicit length 7 keeps the NUL in the string, and the expected text shows that the reader
  // drops it. The sound chunk between the two notes does not split the tag.
  const Bytes bytes = aiff(concat({
      comm_chunk(),
      iff_chunk("NAME", text_bytes("Title")),
      iff_chunk("AUTH", text_bytes("Author")),  // odd size: padded
      iff_chunk("(c) ", text_bytes("2024 Someone")),
      iff_chunk("ANNO", text_bytes("First note")),
      kSound,
      iff_chunk("ANNO", text_bytes(std::string("Second\0", 7))),
  }));
  auto read = scan(bytes);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(testing::formats(read->result), std::vector{TagFormat::AiffText});
  const GenericTag generic = read->result.tags[0]->to_generic();
  EXPECT_EQ(generic.format, TagFormat::AiffText);
  std::vector<std::tuple<ItemKey, std::string, std::string>> items;
  for (const TagItem& item : generic.items) {
    items.emplace_back(item.key, item.unknown_key, *item.text());
  }
  const std::vector<std::tuple<ItemKey, std::string, std::string>> expected{
      {ItemKey::TrackTitle, "", "Title"},         {ItemKey::TrackArtist, "", "Author"},
      {ItemKey::Unknown, "(c) ", "2024 Someone"}, {ItemKey::Comment, "", "First note"},
      {ItemKey::Comment, "", "Second"},
  };
  EXPECT_EQ(items, expected);
}

TEST(AiffFile, EveryTextKeyTableRowIsATextChunk) {
  for (const KeyMapping& row : aiff_text_keys().rows()) {
    EXPECT_TRUE(is_aiff_text_chunk(row.native)) << row.native;
  }
  EXPECT_TRUE(is_aiff_text_chunk("(c) "));
  EXPECT_FALSE(is_aiff_text_chunk("COMT"));
  EXPECT_FALSE(is_aiff_text_chunk("name"));
}

TEST(AiffFile, ReadsTheCommonChunk) {
  auto read = scan(aiff(
      concat({iff_chunk("COMM", comm_payload(2, 24, extended(44100), "sowt")), kSound}), "AIFC"));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->variant, AiffVariant::AiffC);
  EXPECT_EQ(read->common.channels, 2);
  EXPECT_EQ(read->common.sample_size, 24);
  // An exact comparison is fine here, since a double holds 44100 without rounding.
  EXPECT_EQ(read->common.sample_rate, 44100.0);
  ASSERT_TRUE(read->common.compression);
  EXPECT_EQ(chunk_id_text(*read->common.compression), "sowt");
}

TEST(AiffFile, WalksChunksWhateverTheStoredSize) {
  const Bytes chunks = concat({comm_chunk(), iff_chunk("NAME", text_bytes("T")), kSound});
  // A FORM size of 4 covers just the form type and so none of the chunks, yet the NAME chunk must
  // still be found. Neither a size 100 bytes too large nor a missing final pad byte may turn into
  // an error, and the 64 zero bytes after the form must not be taken for damage.
  const std::vector<std::pair<std::string, Bytes>> cases{
      {"FORM size larger than the data", aiff(chunks, "AIFF", uint32_t(chunks.size() + 100))},
      {"FORM size smaller than the data", aiff(chunks, "AIFF", 4)},
      {"a last odd chunk without its pad byte",
       aiff(concat({comm_chunk(), kSound, iff_chunk("NAME", text_bytes("T"), false)}))},
      {"zero bytes after the form", concat({aiff(chunks), filled(64)})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto read = scan(bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(testing::formats(read->result), std::vector{TagFormat::AiffText});
  }
}

TEST(AiffFile, FailsOnDamagedOrTruncatedStructures) {
  struct Case {
    std::string name;
    Bytes bytes;
    ErrorKind kind;
  };
  // Builds a COMM chunk in which one value at a time can be made bad while the others stay good.
  auto comm = [](uint16_t channels, uint16_t sample_size, const Bytes& rate) {
    return iff_chunk("COMM", comm_payload(channels, sample_size, rate));
  };
  const Bytes whole = aiff(concat({comm_chunk(), kSound}));
  const Bytes infinity{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  // This is -8000: the exponent 0x400B stands for 2^12, and 0xFA00 gives the factor 1.953125. It
  // is a finite number, so the reader has to refuse it by its sign.
  const Bytes negative{0xC0, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0};
  // A COMM chunk that lacks its last 3 bytes is an error, unlike a sound chunk that is cut short.
  // The cut at 30 leaves 10 bytes of COMM after the 12-byte form header and the 8-byte chunk
  // header. An unusable ID3 chunk keeps the kind Id3v2 although the audio chunks are good.
  const std::vector<Case> cases{
      {"empty", {}, ErrorKind::BadData},
      {"not a FORM", concat({text_bytes("RIFF"), Bytes(whole.begin() + 4, whole.end())}),
       ErrorKind::BadData},
      {"another form type", aiff(concat({comm_chunk(), kSound}), "8SVX"), ErrorKind::BadData},
      {"no COMM chunk", aiff(kSound), ErrorKind::BadData},
      {"COMM of 17 bytes", aiff(iff_chunk("COMM", filled(17, 1))), ErrorKind::BadData},
      {"AIFF-C COMM without compression type", aiff(concat({comm_chunk(), kSound}), "AIFC"),
       ErrorKind::BadData},
      {"no channels", aiff(comm(0, 16, extended(8000))), ErrorKind::BadData},
      {"no sample size", aiff(comm(1, 0, extended(8000))), ErrorKind::BadData},
      {"sample rate 0", aiff(comm(1, 16, filled(10))), ErrorKind::BadData},
      {"negative sample rate", aiff(comm(1, 16, negative)), ErrorKind::BadData},
      {"infinite sample rate", aiff(comm(1, 16, infinity)), ErrorKind::BadData},
      {"COMM past the end", without_last(aiff(concat({kSound, comm_chunk()})), 3),
       ErrorKind::BadData},
      {"truncated in COMM", Bytes(whole.begin(), whole.begin() + 30), ErrorKind::BadData},
      {"an unusable ID3 chunk",
       aiff(concat({comm_chunk(), kSound, iff_chunk("ID3 ", id3v2_tag("T", 0, 5))})),
       ErrorKind::Id3v2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().text();
    if (c.kind == ErrorKind::BadData) {
      EXPECT_EQ(read.error().text().rfind("Aiff: ", 0), 0u);
    }
  }
}

// The sound chunk of a file written to a pipe or cut short declares more
// bytes than remain; the sound then runs to the end of the data.
TEST(AiffFile, ASoundChunkPastTheEndRunsToTheEndOfTheData) {
  const Bytes whole = aiff(concat({comm_chunk(), kSound}));
  // The sound chunk comes last and declares 72 bytes, 8 of offset and block size plus 64 of
  // samples. With 10 bytes gone its size must come out as 62.
  const Bytes cut_short(whole.begin(), whole.end() - 10);
  auto read = scan(cut_short);
  ASSERT_TRUE(read) << read.error().text();
  const IffChunk* sound = read->form.first("SSND");
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->open_ended);
  EXPECT_EQ(sound->payload_offset() + sound->size, cut_short.size());
}

TEST(AiffFile, EveryFailedReadFailsTheRead) {
  const Bytes bytes = aiff(concat({comm_chunk(), iff_chunk("NAME", text_bytes("T")), kSound,
                                   iff_chunk("ID3 ", id3v2_tag("T"))}));
  SpanStream inner(bytes);
  testing::CountingStream counting(inner);
  ASSERT_TRUE(scan_aiff_file(counting, {}));
  // The first scan succeeds and gives the number of reads; each later scan repeats it on a fresh
  // stream with read n failing. This relies on the reader making the same reads each time. If it
  // ignored one failure, say while loading the ID3 chunk, that scan would succeed and the test
  // would stop there.
  for (uint64_t n = 1; n <= counting.reads(); ++n) {
    SCOPED_TRACE(n);
    SpanStream fresh(bytes);
    testing::CountingStream failing(fresh);
    failing.fail_read_number(n);
    auto read = scan_aiff_file(failing, {});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  }
}

}  // namespace
}  // namespace tagsmith::engine
