// Packets of the first logical stream of an Ogg file, put together from the
// segments of its pages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/io/block_pool.h"
#include "engine/ogg/ogg_page.h"

namespace tagsmith::engine {

// Header packets larger than this are refused; they could only hold
// pictures, and no tagger writes pictures of this size.
inline constexpr size_t kMaxOggPacketSize = size_t{64} << 20;

// One page of the stream as the packet reader met it.
struct OggPageRecord {
  uint64_t offset = 0;
  uint64_t size = 0;  // header, segment table and body
  uint8_t header_type = 0;
  uint64_t granule_position = 0;
  uint32_t sequence = 0;
  uint32_t checksum = 0;
  std::vector<uint8_t> segments;  // the lacing values

  bool ends_stream() const noexcept { return header_type & 0x04; }
  uint64_t end() const noexcept { return offset + size; }
};

// A place between segments: segment `segment` of the stream's page number
// `page` (counting the stream's pages read, from 0); a segment index equal
// to the page's segment count is the end of that page.
struct OggSegmentPosition {
  size_t page = 0;
  size_t segment = 0;
  bool operator==(const OggSegmentPosition&) const = default;
};

class OggPacketReader {
 public:
  OggPacketReader(ByteStream& stream, uint64_t start, FileType type);

  // The next whole packet, valid until the next call. The stream is the one
  // of the first page; pages of other serial numbers are passed over. A gap
  // in the page sequence, a page that does not continue an unfinished packet,
  // a packet above the size cap and data that ends inside a packet fail.
  Result<std::span<const uint8_t>> next_packet();

  // The serial number of the stream, once its first page has been read.
  std::optional<uint32_t> serial() const noexcept { return serial_; }

  // From now on, every page of the stream read is recorded (page_records).
  void keep_page_records() noexcept { keep_records_ = true; }
  const std::vector<OggPageRecord>& page_records() const noexcept { return records_; }
  // Where the last packet returned begins (its first segment) and ends (one
  // past its last segment).
  OggSegmentPosition packet_begin() const noexcept { return packet_begin_; }
  OggSegmentPosition packet_end() const noexcept { return packet_end_; }
  // The lacing values and the bytes of the current page after the last
  // packet returned, valid until the next call.
  std::span<const uint8_t> segments_left() const noexcept {
    return page_.segments.subspan(next_segment_);
  }
  std::span<const uint8_t> body_left() const noexcept { return page_.body.subspan(body_used_); }
  // The serial numbers of other streams whose pages were passed over.
  const std::vector<uint32_t>& other_serials() const noexcept { return pages_.other_serials(); }

 private:
  Result<void> load_next_page(bool inside_packet);
  // Adds the bytes to the packet being put together.
  void append(std::span<const uint8_t> piece);

  OggPageReader pages_;
  FileType type_;
  // Where packets are put together: a buffer of this thread, reused from one
  // read to the next (see packet_buffer()).
  std::vector<uint8_t>& packet_;
  // A packet too large to keep in that buffer (one with a large picture)
  // moves to pooled memory, whose blocks stay warm from one read to the
  // next: its first large_used_ bytes.
  std::optional<FillableBytes> large_;
  size_t large_used_ = 0;
  std::optional<uint32_t> serial_;
  uint32_t next_sequence_ = 0;
  // The current page (its views stay valid until the next page is read) and
  // how far its segments are used.
  OggPage page_;
  size_t next_segment_ = 0;
  size_t body_used_ = 0;
  size_t pages_loaded_ = 0;
  bool keep_records_ = false;
  std::vector<OggPageRecord> records_;
  OggSegmentPosition packet_begin_;
  OggSegmentPosition packet_end_;
};

}  // namespace tagsmith::engine
