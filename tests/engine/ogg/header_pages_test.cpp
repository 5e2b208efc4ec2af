// The new header pages of a save: how packets are cut into pages, the
// flags and granule positions of those pages, the padding of the comment
// packet, the rest of the last page, and the checksum continued over zeros
// that renumbering relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_header_pages.h"
#include "ogg/ogg_builder.h"
#include "ogg/ogg_structure.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// The granule position with all 64 bits set, which Ogg reads as -1: no packet ends on this page.
constexpr uint64_t kNone = ~uint64_t{0};

// The step of 7 is odd, so the bytes run through all 256 values before they repeat. A lost,
// doubled or swapped byte therefore shows in a comparison, which a constant fill would hide.
Bytes filled(size_t size, uint8_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

TEST(OggCrcZeros, ContinuingOverZerosIsCheckingTheZerosThemselves) {
  for (const size_t length : {0, 1, 4, 100}) {
    const Bytes data = filled(length, 3);
    // 65307 is the largest Ogg page: 27 header bytes, 255 lacing values and 255 * 255 bytes of
    // body. With a length of 0 the checksum starts at 0 and has to stay 0 however many zeros
    // follow.
    for (const size_t zeros : {0, 1, 2, 3, 255, 4096, 65307, 1 << 20}) {
      Bytes padded = data;
      padded.resize(length + zeros, 0);
      EXPECT_EQ(ogg_crc_zeros(ogg_crc(data), zeros), ogg_crc(padded))
          << length << " bytes, " << zeros << " zeros";
    }
  }
}

// What one new page must look like.
struct PageLook {
  size_t segments;
  uint8_t header_type;
  uint64_t granule;
  bool operator==(const PageLook&) const = default;
};

// Lets gtest print the pages of a failed comparison; kNone shows as -1 instead of a 20-digit
// number.
std::ostream& operator<<(std::ostream& out, const PageLook& look) {
  return out << "{" << look.segments << " segments, type " << int(look.header_type) << ", granule "
             << (look.granule == kNone ? std::string("-1") : std::to_string(look.granule)) << "}";
}

struct LayoutCase {
  std::string name;
  size_t comment = 0;  // bytes of content
  // The first bytes of the padding; zeros fill it up to `padding`. With {1, 2, 3} and 10 the
  // packet gains 1, 2, 3 and seven zeros.
  Bytes padding_source;
  uint64_t padding = 0;
  size_t setup = 0;  // 0: no setup packet
  // Lacing values on each page after the identification page; left empty, pages take up to 255.
  std::vector<size_t> segments_per_page;
  // Lacing values of what followed the packets on their last page. A final 255 means that its
  // packet goes on beyond.
  std::vector<uint8_t> rest_segments;
  bool ends_stream = false;
  std::vector<PageLook> pages;
};

TEST(OggHeaderPages, PacketsAreCutIntoPagesAsTheEncodersCutThem) {
  // A packet of n bytes takes n / 255 + 1 lacing values, the division rounded down. So 3000 bytes
  // take 12 and share a page with the 1 of the comment, and 70000 take 275, of which 255 fill a
  // page and 20 go to the next, marked 0x01 as continued. Header pages on which a packet ends have
  // granule position 0.
  const std::vector<LayoutCase> cases{
      {"comment and setup share a page",
       100,
       {},
       0,
       3000,
       {},
       {},
       false,
       {{1, 0x02, 0}, {1 + 12, 0, 0}}},
      {"a packet of 255 bytes ends with a lacing value of 0",
       255,
       {},
       0,
       0,
       {},
       {},
       false,
       {{1, 0x02, 0}, {2, 0, 0}}},
      {"a page of 255 full segments ends no packet",
       255 * 255,
       {},
       0,
       0,
       {},
       {},
       false,
       {{1, 0x02, 0}, {255, 0, kNone}, {1, 0x01, 0}}},
      {"a comment over pages, the setup after it",
       70000,
       {},
       0,
       4000,
       {},
       {},
       false,
       {{1, 0x02, 0}, {255, 0, kNone}, {20 + 16, 0x01, 0}}},
      {"the padding lengthens the packet",
       250,
       {1, 2, 3},
       10,
       0,
       {},
       {},
       false,
       {{1, 0x02, 0}, {2, 0, 0}}},
      {"pages cut as asked",
       600,
       {},
       0,
       300,
       {2, 3},
       {},
       false,
       {{1, 0x02, 0}, {2, 0, kNone}, {3, 0x01, 0}}},
      {"the rest gets a page with its granule position",
       100,
       {},
       0,
       0,
       {},
       {255, 10},
       false,
       {{1, 0x02, 0}, {1, 0, 0}, {2, 0, 777}}},
      {"a rest that ends no packet has none",
       100,
       {},
       0,
       0,
       {},
       {255},
       false,
       {{1, 0x02, 0}, {1, 0, 0}, {1, 0, kNone}}},
      {"the end of the stream stays on the last page",
       100,
       {},
       0,
       0,
       {},
       {},
       true,
       {{1, 0x02, 0}, {1, 0x04, 0}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes identification = vorbis_identification();
    const Bytes comment = filled(c.comment, 1);
    const Bytes setup = filled(c.setup, 9);
    size_t rest_size = 0;
    for (const uint8_t length : c.rest_segments) rest_size += length;
    const Bytes rest_body = filled(rest_size, 5);

    OggHeaderInput input;
    input.serial = 0xABCD;
    // A start above 0 shows that the pages number on from the given sequence.
    input.first_sequence = 7;
    input.identification.bytes = identification;
    input.packets.push_back({comment, c.padding_source, c.padding});
    if (c.setup > 0) input.packets.push_back({setup, {}, 0});
    input.segments_per_page = c.segments_per_page;
    input.rest_segments = c.rest_segments;
    input.rest_body = rest_body;
    input.rest_granule = 777;
    input.ends_stream = c.ends_stream;

    const auto pages = header_pages(input);
    Bytes file;
    for (const Bytes& page : pages) append(file, page);
    // header_shape has to foresee the page count and byte count of header_pages for the same
    // input.
    EXPECT_EQ(header_shape(input), (OggHeaderShape{pages.size(), file.size()}));

    const ParsedOgg parsed = parse_ogg(file);
    ASSERT_EQ(parsed.parsed_bytes, file.size());
    std::vector<PageLook> looks;
    for (size_t i = 0; i < parsed.pages.size(); ++i) {
      const ParsedPage& page = parsed.pages[i];
      looks.push_back({page.segments.size(), page.header_type, page.granule});
      EXPECT_TRUE(page.checksum_ok) << "page " << i;
      EXPECT_EQ(page.serial, 0xABCDu);
      EXPECT_EQ(page.sequence, 7 + i);
    }
    EXPECT_EQ(looks, c.pages);

    Bytes padded = comment;
    for (uint64_t i = 0; i < c.padding; ++i) {
      padded.push_back(i < c.padding_source.size() ? c.padding_source[i] : 0);
    }
    std::vector<Bytes> expected{identification, padded};
    if (c.setup > 0) expected.push_back(setup);
    std::vector<Bytes> packets = parsed.streams.at(0xABCD).packets;
    if (!c.rest_segments.empty()) {
      // The rest comes back as it was, a packet that may continue.
      EXPECT_EQ(packets.back(), rest_body);
      // The rest is a packet of its own in the parsed stream; it is taken off so that only the
      // header packets are compared.
      packets.pop_back();
    }
    EXPECT_EQ(packets, expected);
  }
}

}  // namespace
}  // namespace tagsmith::engine
