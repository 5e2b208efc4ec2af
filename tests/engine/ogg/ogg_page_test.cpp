/*
 * Checks the Ogg layer from the bottom up: the checksum, then the reader that yields single pages,
 * then the reader that joins page segments into packets. One page from a real encoder anchors the
 * first two, and the other inputs are built in memory by describing pages as parts and turning
 * them into bytes. Broken inputs are made by editing either those parts or the finished bytes.
 * Each test reads through a stream over bytes it holds itself, so the tests share nothing but
 * constants and helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_packets.h"
#include "engine/ogg/ogg_page.h"
#include "ogg/ogg_builder.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// Takes two digits at a time, so "4f67" gives 0x4F, 0x67. An odd last digit is dropped, and
// std::stoi throws on a pair that does not start with a hex digit.
Bytes from_hex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The first page of a file that oggenc wrote.
const Bytes kOggencFirstPage = from_hex(
    "4f67675300020000000000000000458d0b560000000062b73482011e01766f72626973000000000244ac000000"
    "00000080b5010000000000b801");

TEST(OggCrc, MatchesTheCheckValueAndARealEncodersPage) {
  EXPECT_EQ(ogg_crc(bytes_of("123456789")), 0x89A1897Fu);
  EXPECT_EQ(ogg_crc({}), 0u);
  Bytes page = kOggencFirstPage;
  // The checksum is stored little-endian at offsets 22 to 25: 62 b7 34 82 reads as 0x8234B762. The
  // top byte is widened to uint32_t first because 0x82 shifted by 24 does not fit a signed int.
  const uint32_t stored =
      page[22] | (page[23] << 8) | (page[24] << 16) | (uint32_t{page[25]} << 24);
  // An Ogg checksum is computed with its own four bytes set to zero. The page stays zeroed for the
  // loop below as well.
  std::fill(page.begin() + 22, page.begin() + 26, 0);
  EXPECT_EQ(ogg_crc(page), stored);
  // Every split point gives the same checksum as one pass.
  for (size_t cut = 0; cut <= page.size(); ++cut) {
    // The cuts at 0 and at page.size() leave one side empty, so continuing from nothing and adding
    // nothing are covered too.
    const std::span<const uint8_t> all(page);
    EXPECT_EQ(ogg_crc_update(ogg_crc(all.first(cut)), all.subspan(cut)), stored) << cut;
  }
}

TEST(OggPageReader, ReadsTheHeaderFieldsOfARealPage) {
  SpanStream stream(kOggencFirstPage);
  OggPageReader reader(stream, 0, FileType::Vorbis);
  auto page = reader.next();
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_TRUE(*page);
  EXPECT_TRUE((*page)->begins_stream());
  EXPECT_FALSE((*page)->continues_packet());
  // The serial bytes 45 8d 0b 56 are little-endian too.
  EXPECT_EQ((*page)->serial, 0x560B8D45u);
  EXPECT_EQ((*page)->sequence, 0u);
  EXPECT_EQ((*page)->granule_position, 0u);
  EXPECT_EQ((*page)->segments.size(), 1u);
  EXPECT_EQ((*page)->body.size(), 30u);
  // The size covers the whole page: 27 bytes of fixed header, 1 of segment table and 30 of body
  // make 58.
  EXPECT_EQ((*page)->size(), kOggencFirstPage.size());
  auto end = reader.next();
  // The end of the data is a success that holds no page, not an error, hence the two separate
  // checks.
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
}

TEST(OggPageReader, PagesOfOtherStreamsArePassedOverUnchecked) {
  // The parts are header type, serial, sequence, granule position, segment table and body, in that
  // order.
  PageParts other{kBeginsStream, 0x9999, 0, 0, {3}, bytes_of("abc")};
  Bytes damaged_other = page_bytes(other);
  // Flipping a body byte leaves the stored checksum stale, so the test would fail if this page
  // were verified.
  damaged_other.back() ^= 0xFF;
  PageParts mine{0, 0x1234, 7, 42, {2}, bytes_of("xy")};
  Bytes file = damaged_other;
  append(file, page_bytes(mine));
  SpanStream stream(file);
  OggPageReader reader(stream, 0, FileType::Opus);
  auto page = reader.next(0x1234);
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_TRUE(*page);
  // The offset counts from the start of the stream, with the skipped page included: 27 + 1 + 3 =
  // 31.
  EXPECT_EQ((*page)->offset, damaged_other.size());
  EXPECT_EQ((*page)->sequence, 7u);
  EXPECT_EQ((*page)->granule_position, 42u);
  EXPECT_EQ(Bytes((*page)->body.begin(), (*page)->body.end()), bytes_of("xy"));
}

struct PageDamage {
  std::string_view what;
  Bytes bytes;
  std::string_view text;
};

// Takes the page by value, so the caller's good page stays intact and each case carries a single
// damage.
Bytes changed(Bytes bytes, size_t offset, uint8_t value) {
  bytes[offset] = value;
  return bytes;
}
// The length must not exceed the page's, since resize would then pad with zeros instead of
// cutting.
Bytes cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(OggPageReader, DamagedPagesFailWithTheirTexts) {
  // Two segments put the body at offset 29 and the end at 33. A cut at 20 therefore falls inside
  // the fixed header, a cut at 28 loses the second table entry, and a cut at 32 loses the last
  // body byte.
  const Bytes good = page_bytes({kBeginsStream, 1, 0, 0, {4, 0}, bytes_of("abcd")});
  const Bytes no_segments = page_bytes({kBeginsStream, 1, 0, 0, {}, {}});
  // Changing the magic or the version also makes the checksum stale, yet those cases expect their
  // own texts: the specific complaint must win over the mismatch.
  const PageDamage cases[] = {
      {"no magic", changed(good, 0, 'X'), "Page is missing a magic signature"},
      {"version 1", changed(good, 4, 1), "Invalid stream structure version (Should always be 0)"},
      {"no segments", no_segments, "Page has a segment count < 1"},
      {"header cut short", cut(good, 20), "Too little data is available for the expected read"},
      {"segment table cut short", cut(good, 28),
       "Too little data is available for the expected read"},
      {"body cut short", cut(good, good.size() - 1),
       "Too little data is available for the expected read"},
      {"body changed", changed(good, good.size() - 1, 'X'), "Speex: Ogg page checksum mismatch"},
      {"checksum changed", changed(good, 22, good[22] ^ 1), "Speex: Ogg page checksum mismatch"},
  };
  for (const PageDamage& c : cases) {
    SpanStream stream(c.bytes);
    OggPageReader reader(stream, 0, FileType::Speex);
    auto page = reader.next();
    ASSERT_FALSE(page) << c.what;
    EXPECT_EQ(page.error().text(), c.text) << c.what;
  }
}

// --- packets ---------------------------------------------------------------

Bytes packet_of(size_t size, uint8_t seed) {
  Bytes packet(size);
  // Values step by 7 modulo 256 and repeat only after 256 bytes, so a lost or swapped 255-byte
  // segment shows up in the comparison.
  for (size_t i = 0; i < size; ++i) packet[i] = static_cast<uint8_t>(seed + i * 7);
  return packet;
}

// A segment shorter than 255 ends a packet. So 255 bytes are laced as 255, 0 and 510 as 255, 255,
// 0, while 511 ends with a 1 and an empty packet is a single 0.
TEST(OggPacketReader, ReassemblesPacketsOfEverySizeAcrossPagesAndSegments) {
  // Sizes around the 255-byte lacing boundary, and one of several pages.
  const std::vector<Bytes> packets{packet_of(0, 1),   packet_of(1, 2),   packet_of(254, 3),
                                   packet_of(255, 4), packet_of(510, 5), packet_of(511, 6),
                                   packet_of(3000, 7)};
  // With one segment per page the 3000-byte packet spans 12 pages; 255 is the most a page's
  // one-byte segment count can hold.
  for (const size_t per_page : {size_t{1}, size_t{2}, size_t{5}, size_t{255}}) {
    for (const bool packet_per_page : {true, false}) {
      StreamLayout layout;
      layout.segments_per_page = per_page;
      layout.packet_per_page = packet_per_page;
      const Bytes file = concatenate(paginate(packets, layout));
      SpanStream stream(file);
      OggPacketReader reader(stream, 0, FileType::Vorbis);
      for (size_t i = 0; i < packets.size(); ++i) {
        auto packet = reader.next_packet();
        ASSERT_TRUE(packet) << per_page << " " << i << ": " << packet.error().text();
        EXPECT_EQ(Bytes(packet->begin(), packet->end()), packets[i]) << per_page << " " << i;
      }
      // Unlike the page reader, this one reports running out of data as a failure.
      EXPECT_FALSE(reader.next_packet());
    }
  }
}

// Packets above what the thread keeps for them (a comment packet with a
// large picture) are put together elsewhere; the ones after them, back in the
// kept buffer, must not show any of their bytes.
TEST(OggPacketReader, ReassemblesPacketsLargerThanTheKeptBuffer) {
  constexpr size_t kMiB = size_t{1} << 20;
  // The second and third sizes straddle 1 MiB by one byte. The 20-byte packet follows the largest
  // one, where leftover bytes would be noticed.
  const std::vector<Bytes> packets{packet_of(700, 1),      packet_of(kMiB, 2),
                                   packet_of(kMiB + 1, 3), packet_of(3 * kMiB + 300, 4),
                                   packet_of(20, 5),       packet_of(2 * kMiB, 6)};
  const Bytes file = concatenate(paginate(packets));
  SpanStream stream(file);
  OggPacketReader reader(stream, 0, FileType::Vorbis);
  for (size_t i = 0; i < packets.size(); ++i) {
    auto packet = reader.next_packet();
    ASSERT_TRUE(packet) << i << ": " << packet.error().text();
    // Lengths are compared as well as contents, so extra bytes behind a short packet fail here.
    EXPECT_TRUE(std::ranges::equal(*packet, packets[i])) << i;
  }
  EXPECT_FALSE(reader.next_packet());
}

TEST(OggPacketReader, FollowsTheFirstStreamOnlyAmongInterleavedStreams) {
  const std::vector<Bytes> mine{packet_of(100, 1), packet_of(700, 2), packet_of(20, 3)};
  const std::vector<Bytes> theirs{packet_of(50, 4), packet_of(900, 5), packet_of(60, 6)};
  StreamLayout first{0x1111, 0, 2, true};
  StreamLayout second{0x2222, 0, 2, true};
  const auto a = paginate(mine, first);
  const auto b = paginate(theirs, second);
  std::vector<PageParts> interleaved;
  // Pages alternate until the longer list runs out. The page from a comes first, which makes
  // 0x1111 the stream to follow, as the reader is given no serial.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size()) interleaved.push_back(a[i]);
    if (i < b.size()) interleaved.push_back(b[i]);
  }
  const Bytes file = concatenate(interleaved);
  SpanStream stream(file);
  OggPacketReader reader(stream, 0, FileType::Vorbis);
  for (const Bytes& expected : mine) {
    auto packet = reader.next_packet();
    ASSERT_TRUE(packet) << packet.error().text();
    EXPECT_EQ(Bytes(packet->begin(), packet->end()), expected);
  }
  EXPECT_EQ(reader.serial(), 0x1111u);
}

TEST(OggPacketReader, BrokenPageSequencesFail) {
  const std::vector<Bytes> packets{packet_of(600, 1), packet_of(10, 2)};
  StreamLayout layout;
  // The 600 bytes split into segments of 255, 255 and 90, each on its own page.
  layout.segments_per_page = 1;
  const auto pages = paginate(packets, layout);  // 3 pages of the first packet, then one

  // Works on a copy, and the remaining pages keep their sequence numbers, so removing index 1
  // leaves a gap.
  auto without = [&](size_t index) {
    auto copy = pages;
    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(index));
    return copy;
  };
  auto not_continued = pages;
  // Clears the continued flag on the page with the middle 255 bytes. Its sequence number still
  // fits, so only the flag contradicts the open packet.
  not_continued[1].header_type = 0;

  struct Case {
    std::string_view what;
    std::vector<PageParts> pages;
    std::string_view text;
  };
  // In the last case the two pages carry 510 of 600 bytes and both end in a 255 segment, so the
  // packet is still open when the data stops.
  const Case cases[] = {
      {"a page missing", without(1), "Vorbis: An Ogg page of the stream is missing"},
      {"a page that does not continue", not_continued,
       "Vorbis: An Ogg packet ends without its last segment"},
      {"the data ends inside the packet",
       {pages[0], pages[1]},
       "Too little data is available for the expected read"},
  };
  for (const Case& c : cases) {
    const Bytes file = concatenate(c.pages);
    SpanStream stream(file);
    OggPacketReader reader(stream, 0, FileType::Vorbis);
    auto packet = reader.next_packet();
    ASSERT_FALSE(packet) << c.what;
    EXPECT_EQ(packet.error().text(), c.text) << c.what;
  }
}

TEST(OggPacketReader, TheTailOfAPacketBegunBeforeTheFirstPageIsPassedOver) {
  // The segments 255 and 10 finish a packet whose start is absent, and 3 holds the first whole
  // one. Sequence 5 shows that a stream may be entered at a page other than 0.
  PageParts first{kContinued, 0x1234, 5, 0, {255, 10, 3}, packet_of(255 + 10, 9)};
  append(first.body, bytes_of("abc"));
  const Bytes file = page_bytes(first);
  SpanStream stream(file);
  OggPacketReader reader(stream, 0, FileType::Opus);
  auto packet = reader.next_packet();
  ASSERT_TRUE(packet) << packet.error().text();
  EXPECT_EQ(Bytes(packet->begin(), packet->end()), bytes_of("abc"));
}

}  // namespace
}  // namespace tagsmith::engine
