/*
 * Builds the pages that hold a stream's header packets: the identification packet on pages of its
 * own, the other packets from a fresh page, then the saved rest of an old page. PageBuilder
 * gathers lacing values and body bytes for one open page, and close_page writes it out with its
 * checksum. Since the last page stays open, finish() must come last. header_shape predicts the
 * page count and length by arithmetic alone, so it has to follow the same paging rules as
 * PageBuilder.
 */
#include "engine/ogg/ogg_header_pages.h"

#include <algorithm>
#include <cstring>

#include "engine/io/byte_writer.h"
#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_page.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kMaxSegments = 255;
// All bits set is Ogg's mark for a page on which no packet ends.
constexpr uint64_t kNoGranule = ~uint64_t{0};
constexpr uint8_t kContinued = 0x01;
constexpr uint8_t kBeginsStream = 0x02;
constexpr uint8_t kEndsStream = 0x04;
constexpr size_t kChecksumOffset = OggPage::kChecksumOffset;

// A packet ends with a lacing value below 255, so a multiple of 255 needs an extra 0: 510 bytes
// give 255, 255, 0, and an empty packet gives a single 0.
uint64_t lacing_count(const OggHeaderPacket& packet) noexcept {
  return packet.size() / 255 + 1;
}

uint64_t lacing_count(std::span<const OggHeaderPacket> packets) noexcept {
  uint64_t count = 0;
  for (const OggHeaderPacket& packet : packets) count += lacing_count(packet);
  return count;
}

uint64_t body_size(std::span<const OggHeaderPacket> packets) noexcept {
  uint64_t size = 0;
  for (const OggHeaderPacket& packet : packets) size += packet.size();
  return size;
}

uint64_t pages_for(uint64_t lacing) noexcept {
  return (lacing + kMaxSegments - 1) / kMaxSegments;
}

// Copies bytes [from, from + length) of the packet.
void copy_packet_bytes(const OggHeaderPacket& packet, uint64_t from, uint64_t length,
                       ByteWriter& out) {
  // A packet is its bytes, then the stored padding as far as it reaches, then zeros. With 100
  // bytes, padding 50 and 20 stored padding bytes, the range 90 to 130 takes 10 bytes, 20 stored
  // ones and 10 zeros.
  const uint64_t end = from + length;
  if (from < packet.bytes.size()) {
    const uint64_t stop = std::min<uint64_t>(end, packet.bytes.size());
    out.bytes(packet.bytes.subspan(from, stop - from));
    from = stop;
  }
  const uint64_t source_end =
      packet.bytes.size() + std::min<uint64_t>(packet.padding, packet.padding_source.size());
  if (from < end && from < source_end) {
    const uint64_t stop = std::min(end, source_end);
    out.bytes(packet.padding_source.subspan(from - packet.bytes.size(), stop - from));
    from = stop;
  }
  if (from < end) out.zeros(end - from);
}

class PageBuilder {
 public:
  // The body of a page is gathered in one buffer, large enough for any page
  // and kept from page to page, so that it grows by no reallocation.
  PageBuilder(const OggHeaderInput& input, OggPageRun& pages)
      : input_(input), pages_(pages), body_(kMaxSegments * 255) {}

  // Pages for the packets from a fresh page; the last one is left open for
  // finish() to close.
  void add_packets(std::span<const OggHeaderPacket> packets,
                   std::span<const size_t> segments_per_page = {}) {
    // Pages past the end of the list take the full 255 values.
    const auto page_capacity = [segments_per_page](size_t page) {
      return page < segments_per_page.size() ? segments_per_page[page] : kMaxSegments;
    };
    // Ends the page an earlier call left open, so these packets do not share it; does nothing on
    // the first call.
    close_page();
    bool continued = false;
    size_t page = 0;
    for (const OggHeaderPacket& packet : packets) {
      uint64_t left = packet.size();
      uint64_t at = 0;
      while (true) {
        // A full page is closed only once another value is waiting, so no empty page follows
        // packets that fill their last page exactly.
        if (segments_.size() == page_capacity(page)) {
          close_page();
          // Set after close_page, which resets the flags for the new page.
          header_type_ = continued ? kContinued : 0;
          ++page;
        }
        const uint8_t length = static_cast<uint8_t>(std::min<uint64_t>(left, 255));
        segments_.push_back(length);
        copy_packet_bytes(packet, at, length, body_);
        at += length;
        left -= length;
        // A value of 255 means the packet goes on, even with no bytes left: the next round then
        // writes the closing 0, perhaps on a new page.
        continued = length == 255;
        if (length < 255) {
          // Header pages carry granule 0 where a packet ends. A packet of 70000 bytes has 275
          // values: its first page keeps kNoGranule, and the second, with 20 values, gets 0.
          granule_ = 0;
          break;
        }
      }
    }
  }

  // The rest begins a packet, so its page continues none.
  void add_rest() {
    if (input_.rest_segments.empty()) return;
    close_page();
    // Without a value below 255, no packet ends on this page and the rest's granule would be wrong
    // for it.
    const bool ends_packet = std::any_of(input_.rest_segments.begin(), input_.rest_segments.end(),
                                         [](uint8_t length) { return length < 255; });
    granule_ = ends_packet ? input_.rest_granule : kNoGranule;
    segments_.assign(input_.rest_segments.begin(), input_.rest_segments.end());
    body_.bytes(input_.rest_body);
  }

  void finish() {
    // A page is always open here, because each add_packets call with a packet leaves one and
    // add_rest opens its own, so the flag lands on the last page.
    if (input_.ends_stream) header_type_ |= kEndsStream;
    close_page();
  }

 private:
  void close_page() {
    if (segments_.empty()) return;
    if (pages_.count() == 0) header_type_ |= kBeginsStream;
    // Noted before the buffer moves into the writer, which appends after the earlier pages.
    const size_t start = pages_.bytes.size();
    ByteWriter page(std::move(pages_.bytes),
                    OggPage::kHeaderSize + segments_.size() + body_.size());
    page.chars("OggS");
    page.u8(0);
    page.u8(header_type_);
    page.u64le(granule_);
    page.u32le(input_.serial);
    page.u32le(input_.first_sequence + static_cast<uint32_t>(pages_.count()));
    // The checksum is computed over the whole page with this field zero, then stored into it,
    // lowest byte first.
    page.u32le(0);
    page.u8(static_cast<uint8_t>(segments_.size()));
    page.bytes(segments_);
    page.bytes(body_.view());
    pages_.bytes = std::move(page).take();
    const std::span<uint8_t> bytes = std::span(pages_.bytes).subspan(start);
    const uint32_t crc = ogg_crc(bytes);
    for (size_t i = 0; i < 4; ++i)
      bytes[kChecksumOffset + i] = static_cast<uint8_t>(crc >> (8 * i));
    pages_.ends.push_back(pages_.bytes.size());
    segments_.clear();
    // Clearing keeps the capacity, so the next page's body reuses the same memory.
    std::vector<uint8_t> kept = std::move(body_).take();
    kept.clear();
    body_ = ByteWriter(std::move(kept), 0);
    header_type_ = 0;
    granule_ = kNoGranule;
  }

  // Both are references: the input and the run must outlive the builder.
  const OggHeaderInput& input_;
  OggPageRun& pages_;
  std::vector<uint8_t> segments_;
  ByteWriter body_;
  uint8_t header_type_ = 0;
  uint64_t granule_ = kNoGranule;
};

}  // namespace

// The identification packet is not counted, as it has its own pages; fit_header_layout divides
// this number among the old pages.
uint64_t header_lacing(const std::vector<OggHeaderPacket>& packets) noexcept {
  return lacing_count(packets);
}

OggHeaderShape header_shape(const OggHeaderInput& input) noexcept {
  const std::span<const OggHeaderPacket> first(&input.identification, 1);
  const uint64_t first_lacing = lacing_count(first);
  const uint64_t lacing = lacing_count(input.packets);
  OggHeaderShape shape;
  // Given cuts are trusted to add up to the lacing count; with a smaller sum the builder would
  // start further pages that are not counted here.
  shape.pages =
      pages_for(first_lacing) +
      (input.segments_per_page.empty() ? pages_for(lacing) : input.segments_per_page.size());
  // One byte per lacing value plus the bodies. Packets of 30 and 300 bytes without a rest give 1 +
  // 30 + 2 + 300 = 333, and two 27-byte page headers make 387.
  shape.bytes = first_lacing + body_size(first) + lacing + body_size(input.packets);
  if (!input.rest_segments.empty()) {
    shape.pages += 1;
    shape.bytes += input.rest_segments.size() + input.rest_body.size();
  }
  // Added last, when the page count includes the rest's page.
  shape.bytes += shape.pages * OggPage::kHeaderSize;
  return shape;
}

OggPageRun header_page_run(const OggHeaderInput& input) {
  OggPageRun pages;
  // Reserving the predicted length lets the run be built without growing the buffer page by page.
  pages.bytes.reserve(static_cast<size_t>(header_shape(input).bytes));
  PageBuilder builder(input, pages);
  builder.add_packets(std::span(&input.identification, 1));
  builder.add_packets(input.packets, input.segments_per_page);
  builder.add_rest();
  builder.finish();
  return pages;
}

std::vector<std::vector<uint8_t>> header_pages(const OggHeaderInput& input) {
  const OggPageRun run = header_page_run(input);
  std::vector<std::vector<uint8_t>> pages;
  for (size_t page = 0; page < run.count(); ++page) {
    pages.emplace_back(run.bytes.begin() + static_cast<std::ptrdiff_t>(run.start_of(page)),
                       run.bytes.begin() + static_cast<std::ptrdiff_t>(run.ends[page]));
  }
  return pages;
}

}  // namespace tagsmith::engine
