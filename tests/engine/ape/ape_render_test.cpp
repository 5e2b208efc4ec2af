// Rendering APE tags: the APEv2 header, items and footer, field by field,
// and what the reader makes of the bytes.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/io/byte_reader.h"
#include "engine/io/memory_stream.h"

namespace tagsmith::engine {
namespace {

using namespace std::string_literals;
using testing::ape_item;
using testing::Bytes;
using testing::kBinaryItem;
using testing::kLocatorItem;
using testing::kReadOnlyItem;
using testing::kReservedItem;

// The item type is taken from bits 1 and 2 of the flags, so the two agree in each item built here:
// flags of 2 give type 1, and bit 0 does not affect it. The value is copied by iterator, so zero
// bytes inside it survive as long as the caller passes a string with a length, hence the s
// suffixes below.
ApeItem item(std::string key, std::string_view value, uint32_t flags = 0) {
  return ApeItem{std::move(key),
                 flags,
                 static_cast<ApeItemType>((flags >> 1) & 3u),
                 {value.begin(), value.end()}};
}

Bytes rendered(const ApeTag& tag) {
  // A failed render is recorded as a test failure and then yields empty bytes, which is also what
  // a tag without items yields; the recorded failure is what tells them apart.
  auto bytes = tag.render(WriteOptions{});
  EXPECT_TRUE(bytes) << bytes.error().text();
  return bytes ? *bytes : Bytes{};
}

// The tag read back from its bytes alone.
std::unique_ptr<ApeTag> read_back(const Bytes& bytes, ParsingMode mode = ParsingMode::Strict) {
  MemoryStream stream(bytes);
  ReadOptions options;
  options.parsing_mode = mode;
  auto found = read_ape_tag_ending_at(stream, bytes.size(), options);
  EXPECT_TRUE(found) << found.error().text();
  // Finding no tag is not an error for the reader, so it comes back as null and callers must check
  // before using the result.
  if (!found || !*found) return nullptr;
  // A start of zero means the reader counted the leading 32-byte header as part of the tag.
  EXPECT_EQ((*found)->start, 0u);
  // Ownership passes from the reader's result to the caller; a tag of another class would come out
  // as null.
  return std::unique_ptr<ApeTag>(dynamic_cast<ApeTag*>((*found)->tag.release()));
}

struct Block {
  std::string preamble;
  uint32_t version = 0, size = 0, count = 0, flags = 0;
  Bytes reserved;
};

// Header and footer share one layout, 8 + 4 * 4 + 8 = 32 bytes, so one function parses both. The
// reader moves forward with each call, so the calls must keep the order of the fields, and 32
// bytes must be there from the offset on.
Block block_at(const Bytes& bytes, size_t offset) {
  ByteReader reader(std::span<const uint8_t>(bytes).subspan(offset, 32));
  Block block;
  block.preamble = std::string(reader.chars(8));
  block.version = reader.u32le();
  block.size = reader.u32le();
  block.count = reader.u32le();
  block.flags = reader.u32le();
  const auto reserved = reader.bytes(8);
  block.reserved.assign(reserved.begin(), reserved.end());
  return block;
}

TEST(ApeRender, HeaderItemsAndFooterFieldByField) {
  const ApeTag tag(ApeVersion::V2, kApeHasHeaderFlag, true,
                   {item("Title", "Song"), item("Cover", "\0\x01"s, kBinaryItem | kReadOnlyItem)});
  const Bytes bytes = rendered(tag);
  const Bytes title = ape_item("Title", "Song");
  const Bytes cover = ape_item("Cover", "\0\x01"s, kBinaryItem | kReadOnlyItem);
  // Title takes 4 + 4 + 5 + 1 + 4 = 18 bytes (value size, flags, key, its zero byte, value) and
  // Cover 16, so the field holds 18 + 16 + 32 = 66 while the whole tag is 98 bytes long.
  const uint32_t size = static_cast<uint32_t>(title.size() + cover.size() + 32);
  ASSERT_EQ(bytes.size(), size + 32u);

  const Block header = block_at(bytes, 0);
  const Block footer = block_at(bytes, bytes.size() - 32);
  for (const Block& block : {header, footer}) {
    EXPECT_EQ(block.preamble, "APETAGEX");
    EXPECT_EQ(block.version, 2000u);
    EXPECT_EQ(block.size, size);  // items and footer, not the header
    EXPECT_EQ(block.count, 2u);
    EXPECT_EQ(block.reserved, Bytes(8, 0));
  }
  EXPECT_EQ(header.flags, 0xA0000000u);  // has a header, is the header
  EXPECT_EQ(footer.flags, 0x80000000u);  // has a header, is the footer

  Bytes items = title;
  testing::append(items, cover);
  EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end() - 32), items);
}

TEST(ApeRender, ItemsAndFlagsAsTheModelHoldsThem) {
  struct Case {
    const char* name;
    ApeVersion version;
    uint32_t tag_flags;
    std::vector<ApeItem> items;
    uint32_t written_tag_flags;
    std::vector<Bytes> written_items;
  };
  // The read-only case starts without the header flag and still expects it, since rendering adds a
  // header itself. The APEv1 item is built by hand because item() would derive a binary type from
  // those flags, whereas here the type is text and the flags are to be dropped.
  const Case cases[] = {
      {"item types, read-only items and odd keys as stored",
       ApeVersion::V2,
       kApeHasHeaderFlag,
       {item("Text", "t"), item("Bin", "\xFF\0"s, kBinaryItem),
        item("Link", "http://x", kLocatorItem), item("Odd type", "r", kReservedItem),
        item("Locked", "l", kReadOnlyItem), item("Key with spaces ~", "k")},
       kApeHasHeaderFlag,
       {ape_item("Text", "t"), ape_item("Bin", "\xFF\0"s, kBinaryItem),
        ape_item("Link", "http://x", kLocatorItem), ape_item("Odd type", "r", kReservedItem),
        ape_item("Locked", "l", kReadOnlyItem), ape_item("Key with spaces ~", "k")}},
      {"a read-only tag stays read-only; undefined tag flags go",
       ApeVersion::V2,
       kApeReadOnlyFlag | 0x00F00000u,
       {item("Title", "t")},
       kApeHasHeaderFlag | kApeReadOnlyFlag,
       {ape_item("Title", "t")}},
      {"APEv1 items, which have no flags, become plain text items",
       ApeVersion::V1,
       0x12345678u,
       {ApeItem{"Title", kBinaryItem | kReadOnlyItem, ApeItemType::Text, {'v', '1'}}},
       kApeHasHeaderFlag,
       {ape_item("Title", "v1")}},
      {"an empty value",
       ApeVersion::V2,
       0,
       {item("Comment", "")},
       kApeHasHeaderFlag,
       {ape_item("Comment", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ApeTag tag(c.version, c.tag_flags, c.version == ApeVersion::V2, c.items);
    const Bytes bytes = rendered(tag);
    Bytes items;
    for (const Bytes& written : c.written_items) testing::append(items, written);
    // The 64 bytes are the header and the footer, 32 each.
    ASSERT_EQ(bytes.size(), items.size() + 64);
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end() - 32), items);
    // Only the header block carries the is-header flag; all other flag bits must match in both
    // blocks.
    EXPECT_EQ(block_at(bytes, 0).flags, c.written_tag_flags | kApeIsHeaderFlag);
    EXPECT_EQ(block_at(bytes, bytes.size() - 32).flags, c.written_tag_flags);
    EXPECT_EQ(block_at(bytes, 0).version, 2000u);

    // What the reader makes of it, even in strict mode.
    const auto again = read_back(bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->version(), ApeVersion::V2);
    EXPECT_TRUE(again->has_header());
    // Compared in generic form, because the stored tag flags and version may rightly differ after
    // rendering.
    EXPECT_EQ(again->to_generic().items, tag.to_generic().items);
  }
}

TEST(ApeRender, EditedItemsStayInPlaceAndNewOnesFollow) {
  ApeTag tag(ApeVersion::V2, kApeHasHeaderFlag, true,
             {item("Title", "Old"), item("Track", "3/12"), item("Composer", "C")});
  // Only the number was given, so the stored total stays: 3/12 becomes 5/12.
  tag.insert_item(text_item(ItemKey::TrackNumber, "5"));
  tag.insert_item(text_item(ItemKey::TrackTitle, "New"));
  tag.insert_item(text_item(ItemKey::Year, "2024"));
  Bytes items;
  // Track keeps its place before Composer, but the replaced Title leaves the front and comes after
  // Composer, followed by the new Year.
  for (const Bytes& i : {ape_item("Track", "5/12"), ape_item("Composer", "C"),
                         ape_item("Title", "New"), ape_item("Year", "2024")}) {
    testing::append(items, i);
  }
  const Bytes bytes = rendered(tag);
  ASSERT_EQ(bytes.size(), items.size() + 64);
  EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end() - 32), items);
  EXPECT_EQ(block_at(bytes, 0).count, 4u);
}

// No bytes at all: the file is left without an APE tag.
TEST(ApeRender, ATagWithoutItemsIsNoBytes) {
  // The header flag alone does not produce a 64-byte shell of header and footer.
  EXPECT_EQ(rendered(ApeTag(ApeVersion::V2, kApeHasHeaderFlag, true, {})), Bytes{});
  // Removing the last items must have the same result as never having had any, for APEv1 too.
  ApeTag emptied(ApeVersion::V1, 0, false, {item("Title", "t"), item("Track", "3")});
  emptied.remove_items(ItemKey::TrackTitle);
  emptied.remove_items(ItemKey::TrackNumber);
  EXPECT_TRUE(emptied.is_empty());
  EXPECT_EQ(rendered(emptied), Bytes{});
}

TEST(ApeRender, ItemCountUpToWhatTheReaderTakes) {
  std::vector<ApeItem> items(ApeFooter::kMaxItems, item("Key", "v"));
  const ApeTag largest(ApeVersion::V2, 0, false, items);
  const Bytes bytes = rendered(largest);
  // This many items share one key, and they are read in best-attempt mode rather than the strict
  // mode that read_back() uses by default.
  const auto again = read_back(bytes, ParsingMode::BestAttempt);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->items().size(), ApeFooter::kMaxItems);

  // One item past the limit makes render() fail, so no tag is written that exceeds the reader's
  // item limit.
  items.push_back(item("Key", "v"));
  auto refused = ApeTag(ApeVersion::V2, 0, false, items).render(WriteOptions{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::TooMuchData);
}

TEST(ApeRender, SizeFieldOfThirtyTwoBits) {
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(ape_size_field(0), 32u);
  // The field counts the items plus the 32-byte footer: kMax - 32 just fits, and one byte more
  // would need 2^32.
  EXPECT_EQ(ape_size_field(kMax - 32), kMax);
  EXPECT_EQ(ape_size_field(kMax - 31), std::nullopt);
  // Cut to 32 bits, 2^40 + 32 would look like a valid 32, so the sum has to be checked at full
  // width.
  EXPECT_EQ(ape_size_field(uint64_t{1} << 40), std::nullopt);
}

}  // namespace
}  // namespace tagsmith::engine
