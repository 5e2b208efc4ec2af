/*
 * Hand-built header bytes are decoded together with the offset of the box and the room left in its
 * parent, and the resulting sizes or error are compared. The bytes stop at the header, so the
 * decoder has to judge a box without seeing its payload. Accepted headers cover 32-bit, 64-bit and
 * zero sizes, with and without an extended type; refused ones are incomplete, smaller than their
 * own header or larger than the room. The last test uses the unbounded variant, which drops that
 * final limit.
 */
#include "engine/mp4/box_header.h"

#include <gtest/gtest.h>

#include <optional>

#include "box_builder.h"
#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4::testing {
namespace {

TEST(Mp4BoxHeader, SizesAreDecodedInEveryForm) {
  struct Case {
    const char* name;
    Bytes head;
    uint64_t room;
    uint64_t size;
    uint32_t header_size;
  };
  // A header takes 8 bytes, plus 8 for a 64-bit size and 16 for an extended type, so the last case
  // reaches 32. Its size is also 32: a box without payload is valid. Size 0 takes the whole room,
  // 77.
  const Case cases[] = {
      {"32-bit size", cat({be32(24), text("free")}), 100, 24, 8},
      {"size equal to the header", cat({be32(8), text("free")}), 8, 8, 8},
      {"64-bit size", cat({be32(1), text("mdat"), Bytes{0, 0, 0, 0, 0, 0, 0, 40}}), 100, 40, 16},
      {"size 0 runs to the end of the parent", cat({be32(0), text("mdat")}), 77, 77, 8},
      {"extended type", cat({be32(40), text("uuid"), Bytes(16, 0xAB)}), 100, 40, 24},
      {"64-bit size and extended type",
       cat({be32(1), text("uuid"), Bytes{0, 0, 0, 0, 0, 0, 0, 32}, Bytes(16, 1)}), 32, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto header = decode_box_header(c.head, 1000, c.room);
    ASSERT_TRUE(header) << header.error().text();
    EXPECT_EQ(header->offset, 1000u);
    EXPECT_EQ(header->size, c.size);
    EXPECT_EQ(header->header_size, c.header_size);
    EXPECT_EQ(header->payload_offset(), 1000u + c.header_size);
    // The string_view makes this compare text and not pointers. The literal must match the case's
    // name above if either is changed.
    EXPECT_EQ(header->size_to_end,
              c.name == std::string_view("size 0 runs to the end of the parent"));
  }
}

TEST(Mp4BoxHeader, ExtendedTypeIsKept) {
  Bytes user_type(16);
  // Sixteen different values reveal a shifted or reordered copy, which a repeated byte would hide.
  for (size_t i = 0; i < user_type.size(); ++i) user_type[i] = static_cast<uint8_t>(i);
  auto header = decode_box_header(cat({be32(24), text("uuid"), user_type}), 0, 24);
  ASSERT_TRUE(header);
  ASSERT_TRUE(header->user_type);
  EXPECT_TRUE(std::equal(user_type.begin(), user_type.end(), header->user_type->begin()));
}

TEST(Mp4BoxHeader, BadHeadersAreRefused) {
  struct Case {
    const char* name;
    Bytes head;
    uint64_t room;
    std::string_view detail;
  };
  // A 64-bit size of 12 would cover a plain header but not the 16 bytes used here, and 20 is below
  // the 24 of an extended type. In the last case the size is 16 short of 2^64, so adding the
  // header size to it would wrap to 0; it must still count as past the parent.
  const Case cases[] = {
      {"fewer than eight bytes", cat({be32(8), text("fr")}), 6, detail::kHeaderIncomplete},
      {"64-bit size cut short", cat({be32(1), text("mdat"), Bytes{0, 0}}), 10,
       detail::kHeaderIncomplete},
      {"extended type cut short", cat({be32(40), text("uuid"), Bytes(4, 0)}), 40,
       detail::kHeaderIncomplete},
      {"bytes beyond the room do not count", cat({be32(8), text("free")}), 7,
       detail::kHeaderIncomplete},
      {"size below the header", cat({be32(7), text("free")}), 100, detail::kSizeBelowHeader},
      {"64-bit size below its header", cat({be32(1), text("mdat"), Bytes{0, 0, 0, 0, 0, 0, 0, 12}}),
       100, detail::kSizeBelowHeader},
      {"extended type larger than the size", cat({be32(20), text("uuid"), Bytes(16, 0)}), 100,
       detail::kSizeBelowHeader},
      {"past the parent", cat({be32(101), text("free")}), 100, detail::kPastParent},
      {"64-bit size near the top of the range",
       cat({be32(1), text("mdat"), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}}), 100,
       detail::kPastParent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto header = decode_box_header(c.head, 0, c.room);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().kind(), ErrorKind::Mp4Atom);
    EXPECT_EQ(header.error().text(), "MP4 Atom: " + std::string(c.detail));
  }
}

TEST(Mp4BoxHeader, UnboundedFormKeepsASizePastTheRoom) {
  // The size of 5000 is far beyond the room of 100, which decode_box_header would refuse. Here it
  // is kept, and the end is 64 + 5000.
  auto header = decode_box_header_unbounded(cat({be32(5000), text("mdat")}), 64, 100);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->size, 5000u);
  EXPECT_EQ(header->end(), 5064u);
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
