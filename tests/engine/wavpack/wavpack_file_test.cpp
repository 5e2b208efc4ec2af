// Reading WavPack files: the first block header, and the tags after the blocks.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/io/memory_stream.h"
#include "engine/wavpack/wavpack_block.h"
#include "engine/wavpack/wavpack_file.h"

namespace tagsmith::engine {
namespace {

using testing::ape_item;
using testing::ape_tag;
using testing::Bytes;

// Describes one block for block() to serialize. The size field and the payload length are set
// separately, so a test can make the header claim more or less than the bytes that follow. With
// the defaults they agree: the stored size is 24 + 64 = 88, and the block takes 8 + 88 = 96 bytes.
struct BlockLayout {
  uint32_t block_size = 24 + 64;  // bytes after the first 8
  uint16_t version = 0x410;
  uint32_t total_samples = 8820;
  uint32_t block_index = 0;
  uint32_t block_samples = 8820;
  uint32_t flags = 0x14BC1831;
  uint32_t payload_bytes = 64;
};

// Writes the 32-byte header in its on-disk order, then the payload. Nothing is checked against the
// layout, so inconsistent values reach the reader as given. The CRC is a fixed number, not
// computed from the payload, so these blocks suit only reads that do not verify it.
Bytes block(const BlockLayout& layout) {
  Bytes out = testing::bytes_of("wvpk");
  testing::append_le32(out, layout.block_size);
  testing::append_le16(out, layout.version);
  out.push_back(0);  // high byte of the block index
  out.push_back(0);  // high byte of the total samples
  testing::append_le32(out, layout.total_samples);
  testing::append_le32(out, layout.block_index);
  testing::append_le32(out, layout.block_samples);
  testing::append_le32(out, layout.flags);
  testing::append_le32(out, 0x2A7F0BF6);  // CRC
  out.insert(out.end(), layout.payload_bytes, 0x55);
  return out;
}

// The stream ends with this call, and the tests inspect the result afterwards, so the result must
// not depend on the stream.
Result<ReadResult> read_bytes(const Bytes& bytes) {
  MemoryStream stream(bytes);
  return read_wavpack_file(stream, ReadOptions{});
}

const Bytes kApeTag = ape_tag({.items = {ape_item("Title", "From APE")}});

TEST(WavPackBlock, HeaderFields) {
  // Two blocks follow each other, so the end offset checked below is also where the second one
  // starts.
  const Bytes bytes = testing::file_of(block({}), block({.block_index = 8820}), {});
  MemoryStream stream(bytes);
  auto header = read_wavpack_block_header(stream, 0, bytes.size());
  // A failed assertion leaves the test here, before the header is dereferenced.
  ASSERT_TRUE(header) << header.error().text();
  EXPECT_EQ(header->version, 0x410);
  EXPECT_EQ(header->total_samples, 8820u);
  EXPECT_EQ(header->block_samples, 8820u);
  EXPECT_EQ(header->flags, 0x14BC1831u);
  // For a block at offset 0, the end is the 8 bytes that the size field leaves out plus the stored
  // 88.
  EXPECT_EQ(header->end_offset(0), 96u);
}

TEST(WavPackFile, VersionsFromFirstToLast) {
  // 0x402 and 0x410 are the accepted limits; the failure cases below try 0x401 and 0x411, one step
  // outside each.
  for (uint16_t version : {0x402, 0x407, 0x410}) {
    SCOPED_TRACE(version);
    auto result = read_bytes(block({.version = version}));
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::WavPack);
  }
}

TEST(WavPackFile, DamagedFirstBlocksFail) {
  Bytes wrong_signature = block({});
  wrong_signature[0] = 'W';
  const Bytes whole = block({});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The size cases sit one byte beyond a limit: 23 is less than the 24 header bytes after the size
  // field, 24 + 65 ends at byte 97 of 96, and 31 bytes cannot hold a 32-byte header.
  const Case cases[] = {
      {"empty", {}},
      {"wrong signature", wrong_signature},
      {"version 0x401", block({.version = 0x401})},
      {"version 0x411", block({.version = 0x411})},
      {"block smaller than its header", block({.block_size = 23})},
      {"block past the end of the data", block({.block_size = 24 + 65})},
      {"header cut short", Bytes(whole.begin(), whole.begin() + 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_bytes(c.bytes));
  }
}

TEST(WavPackFile, TagsInFileOrder) {
  const Bytes blocks = testing::file_of(block({}), block({.block_index = 8820}), {});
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
    // The blocks stay the same in each case, so a difference in the formats found comes from the
    // trailing bytes alone.
    auto result = read_bytes(testing::file_of({}, blocks, c.trailing));
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(testing::formats_of(*result), c.formats);
  }
  // Each tag carries its own title, which shows that neither tag's value is reported for the
  // other.
  auto result = read_bytes(testing::file_of(blocks, kApeTag, testing::id3v1_tag("From ID3v1")));
  ASSERT_TRUE(result);
  EXPECT_EQ(testing::first_text(*result, TagFormat::Ape, ItemKey::TrackTitle), "From APE");
  EXPECT_EQ(testing::first_text(*result, TagFormat::Id3v1, ItemKey::TrackTitle), "From ID3v1");
}

// As mid3v2 leaves them: an ID3v2 tag before the first block, which
// WavPack's own tools pass over.
TEST(WavPackFile, BlocksBehindALeadingId3v2Tag) {
  const Bytes id3v2 = testing::id3v2_tag("From ID3v2");
  auto result = read_bytes(
      testing::file_of(id3v2, block({}), testing::file_of(kApeTag, {}, testing::id3v1_tag("v1"))));
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(testing::formats_of(*result),
            (std::vector<TagFormat>{TagFormat::Id3v2, TagFormat::Ape, TagFormat::Id3v1}));
  EXPECT_EQ(testing::first_text(*result, TagFormat::Id3v2, ItemKey::TrackTitle), "From ID3v2");
  EXPECT_EQ(testing::first_text(*result, TagFormat::Ape, ItemKey::TrackTitle), "From APE");

  // The first block must follow the tag itself, and holds no tag.
  EXPECT_FALSE(read_bytes(testing::file_of(id3v2, testing::bytes_of("junk"), {})));
  const Bytes tag = ape_tag({.header = false, .items = {ape_item("Title", "T")}});
  Bytes lying = tag;
  // Offset 12 of the 32-byte footer holds the low byte of the tag size, which counts the items and
  // the footer. Adding 8 moves the computed start 8 bytes back, into the block behind the ID3v2
  // tag. Only this byte changes, so the sum must stay below 256.
  lying[lying.size() - 32 + 12] = static_cast<uint8_t>(tag.size() + 8);
  auto inside = read_bytes(testing::file_of(id3v2, block({}), lying));
  ASSERT_TRUE(inside) << inside.error().text();
  // The bad tag is left out while the read as a whole still succeeds.
  EXPECT_EQ(inside->find(TagFormat::Ape), nullptr);
}

TEST(WavPackFile, ApeTagReachingIntoTheFirstBlockIsNotTaken) {
  // The tag's size puts its start 8 bytes inside the only block.
  const Bytes tag = ape_tag({.header = false, .items = {ape_item("Title", "T")}});
  Bytes lying = tag;
  lying[lying.size() - 32 + 12] = static_cast<uint8_t>(tag.size() + 8);
  auto result = read_bytes(testing::file_of(block({}), lying, {}));
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->find(TagFormat::Ape), nullptr);
}

TEST(WavPackFile, ApeFooterLargerThanTheFileIsAudio) {
  testing::expect_oversized_ape_footer_read_as_audio(read_wavpack_file, block({}));
}

TEST(WavPackFile, ReadsTheFirstBlockHeaderAndTagsOnly) {
  // The size field and the payload grow together to 1 MiB, so the block still ends exactly where
  // the APE tag begins.
  const Bytes big_block = block({.block_size = 24 + (1 << 20), .payload_bytes = 1 << 20});
  const Bytes file = testing::file_of(big_block, kApeTag, testing::id3v1_tag("v1"));
  // The limit of 1024 bytes is far below the payload, so reading through the block would fail the
  // test.
  EXPECT_LT(testing::bytes_read_by(read_wavpack_file, file), 1024u);
}

}  // namespace
}  // namespace tagsmith::engine
