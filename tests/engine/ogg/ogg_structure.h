// Takes Ogg data apart page by page and packet by packet, and checks what a
// save must keep: every page's checksum, continuous sequence numbers in each
// stream, the audio's packets and granule positions, and the pages of the
// other streams byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "engine/ogg/ogg_crc.h"

namespace tagsmith::engine::testing {

// One page as parse_ogg found it. The fields are read out of the page's own copy in `bytes`, so a
// page stays usable after the parsed data is gone.
struct ParsedPage {
  uint64_t offset = 0;
  uint8_t header_type = 0;
  // Header pages are held to 0 here if a packet ends on them and to all ones if none does.
  uint64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  // Only recorded: a page with a wrong checksum is still parsed, and the caller decides what that
  // means.
  bool checksum_ok = false;
  // The lacing values. 255 means the packet goes on in the next segment, a smaller value ends it.
  std::vector<uint8_t> segments;
  std::vector<uint8_t> bytes;  // the whole page

  bool continued() const { return header_type & 0x01; }
  bool begins_stream() const { return header_type & 0x02; }
  bool ends_stream() const { return header_type & 0x04; }
};

// While the last packet is still open, `packets` is one longer than `end_page`; parse_ogg relies
// on that to carry a packet over to the next page.
struct StreamPackets {
  std::vector<ParsedPage> pages;
  std::vector<std::vector<uint8_t>> packets;  // whole packets, in order
  std::vector<size_t> end_page;               // the page each packet ends on
};

struct ParsedOgg {
  std::vector<ParsedPage> pages;
  uint64_t parsed_bytes = 0;  // up to the first byte that is no whole page
  // Keyed by serial number alone, so links of a chain that share a serial number end up in one
  // entry.
  std::map<uint32_t, StreamPackets> streams;
  uint32_t first_serial = 0;
};

// Does no bounds check: the caller must know that four bytes follow `at`. The casts come before
// the shifts, so the top byte is not shifted into the sign of an int.
inline uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Works in two passes: the first cuts the data into pages and stops at the first thing that is no
// whole page, the second joins the segments of each stream into packets.
inline ParsedOgg parse_ogg(const std::vector<uint8_t>& data) {
  ParsedOgg parsed;
  size_t offset = 0;
  // 27 bytes are the fixed part of a page header. Checking for them first keeps the read of the
  // segment count at byte 26 inside the data.
  while (offset + 27 <= data.size() &&
         std::equal(data.begin() + offset, data.begin() + offset + 4, std::begin("OggS"))) {
    const size_t count = data[offset + 26];
    if (offset + 27 + count > data.size()) break;
    const auto table = data.begin() + static_cast<std::ptrdiff_t>(offset + 27);
    // Header, lacing table and body: lacing values 255 and 45 give 27 + 2 + 300 = 329 bytes. The
    // size_t start value makes the sum a size_t, not a byte.
    const size_t size = 27 + count + std::accumulate(table, table + count, size_t{0});
    if (offset + size > data.size()) break;
    ParsedPage page;
    page.offset = offset;
    page.bytes.assign(data.begin() + offset, data.begin() + offset + size);
    page.header_type = page.bytes[5];
    page.granule = static_cast<uint64_t>(le32(page.bytes, 6)) |
                   static_cast<uint64_t>(le32(page.bytes, 10)) << 32;
    page.serial = le32(page.bytes, 14);
    page.sequence = le32(page.bytes, 18);
    page.segments.assign(table, table + count);
    // The checksum is computed with its own four bytes set to zero, so they are cleared in a copy
    // and `bytes` keeps the page as it was.
    std::vector<uint8_t> zeroed = page.bytes;
    std::fill(zeroed.begin() + 22, zeroed.begin() + 26, 0);
    page.checksum_ok = ogg_crc(zeroed) == le32(page.bytes, 22);
    if (parsed.pages.empty()) parsed.first_serial = page.serial;
    parsed.pages.push_back(page);
    offset += size;
  }
  // Equals the size of the data only if whole pages fill it to the end.
  parsed.parsed_bytes = offset;

  for (const ParsedPage& page : parsed.pages) {
    StreamPackets& stream = parsed.streams[page.serial];
    stream.pages.push_back(page);
    size_t at = 27 + page.segments.size();
    // A packet left open by the stream's previous page is continued. This goes by the lacing, not
    // by the page's continued flag, which expect_saved_structure checks separately.
    bool open = !stream.packets.empty() && stream.end_page.size() < stream.packets.size();
    for (const uint8_t length : page.segments) {
      // A segment of length 0 counts too: it ends a packet of 510 bytes laced as 255, 255, 0, or
      // makes an empty packet if none is open.
      if (!open) {
        stream.packets.emplace_back();
        open = true;
      }
      auto& packet = stream.packets.back();
      packet.insert(packet.end(), page.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    page.bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
      if (length < 255) {
        // An index into this stream's pages, not into the pages of the whole file.
        stream.end_page.push_back(stream.pages.size() - 1);
        open = false;
      }
    }
  }
  return parsed;
}

// What every saved file must show next to the file it was saved from:
// `header_packets` is the number of header packets of the first stream.
inline void expect_saved_structure(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, size_t header_packets) {
  const ParsedOgg old = parse_ogg(before);
  const ParsedOgg now = parse_ogg(after);
  ASSERT_EQ(old.parsed_bytes, before.size()) << "the original is no sequence of pages";
  EXPECT_EQ(now.parsed_bytes, after.size()) << "bytes that are no page at " << now.parsed_bytes;
  for (const ParsedPage& page : now.pages) {
    EXPECT_TRUE(page.checksum_ok) << "checksum of the page at " << page.offset;
  }
  ASSERT_EQ(now.streams.size(), old.streams.size());
  ASSERT_EQ(now.first_serial, old.first_serial);
  for (const auto& [serial, stream] : now.streams) {
    for (size_t i = 0; i < stream.pages.size(); ++i) {
      // Counts from the stream's own first page, so a serial number that starts over in a later
      // link would fail here.
      EXPECT_EQ(stream.pages[i].sequence, stream.pages[0].sequence + i)
          << "sequence number of page " << i << " of stream " << serial;
    }
    ASSERT_TRUE(old.streams.count(serial)) << "a new stream " << serial;
    const StreamPackets& was = old.streams.at(serial);
    if (serial != now.first_serial) {
      ASSERT_EQ(stream.pages.size(), was.pages.size()) << "stream " << serial;
      for (size_t i = 0; i < stream.pages.size(); ++i) {
        EXPECT_EQ(stream.pages[i].bytes, was.pages[i].bytes)
            << "page " << i << " of the other stream " << serial;
      }
    }
  }

  // The first stream: the same packets but the comment packet, the header
  // pages as the codecs want them, and the audio pages' granule positions.
  const StreamPackets& first = now.streams.at(now.first_serial);
  const StreamPackets& was = old.streams.at(old.first_serial);
  ASSERT_GE(first.packets.size(), header_packets);
  ASSERT_EQ(first.packets.size(), was.packets.size());
  for (size_t i = 0; i < first.packets.size(); ++i) {
    // Packet 1 is the comment packet, which the edits change; callers check it by reading the tag
    // back.
    if (i != 1) {
      EXPECT_EQ(first.packets[i], was.packets[i]) << "packet " << i;
    }
  }
  EXPECT_TRUE(first.pages.front().begins_stream());
  EXPECT_EQ(first.end_page[0], 0u) << "the identification packet alone on the first page";
  EXPECT_EQ(first.pages.front().segments.size(), 1u);
  // Turns the index of the page where the last header packet ends into a count: headers ending on
  // pages 0, 1 and 1 make 2 header pages.
  const size_t header_pages = first.end_page[header_packets - 1] + 1;
  for (size_t i = 0; i < header_pages; ++i) {
    // Lacing 255, 45 ends a packet and needs granule 0; a page of nothing but 255s needs all ones.
    const bool packet_ends =
        std::any_of(first.pages[i].segments.begin(), first.pages[i].segments.end(),
                    [](uint8_t length) { return length < 255; });
    EXPECT_EQ(first.pages[i].granule, packet_ends ? 0 : ~uint64_t{0}) << "header page " << i;
    EXPECT_EQ(first.pages[i].continued(), i > 0 && first.pages[i - 1].segments.back() == 255);
  }
  const size_t old_header_pages = was.end_page[header_packets - 1] + 1;
  // The two files may have different numbers of header pages, so audio pages are paired by their
  // distance from the headers.
  ASSERT_EQ(first.pages.size() - header_pages, was.pages.size() - old_header_pages);
  for (size_t i = 0; i < first.pages.size() - header_pages; ++i) {
    const ParsedPage& page = first.pages[header_pages + i];
    const ParsedPage& old_page = was.pages[old_header_pages + i];
    // Sequence number and checksum are left out of this comparison because renumbering changes
    // them.
    EXPECT_EQ(page.granule, old_page.granule) << "audio page " << i;
    EXPECT_EQ(page.header_type, old_page.header_type) << "audio page " << i;
    EXPECT_EQ(page.segments, old_page.segments) << "audio page " << i;
  }
  // Still compares something when no audio pages follow the headers and the loop above has nothing
  // to do.
  EXPECT_TRUE(first.pages.back().ends_stream() == was.pages.back().ends_stream());
}

}  // namespace tagsmith::engine::testing
