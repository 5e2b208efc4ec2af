// Packets of the first logical stream of an Ogg file, put together from the
// segments of its pages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ogg/ogg_page.h"

namespace tagsmith::engine {

// Header packets larger than this are refused; they could only hold
// pictures, and no tagger writes pictures of this size.
inline constexpr size_t kMaxOggPacketSize = size_t{64} << 20;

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

 private:
  Result<void> load_next_page(bool inside_packet);

  OggPageReader pages_;
  FileType type_;
  // Where packets are put together: a buffer of this thread, reused from one
  // read to the next (see packet_buffer()).
  std::vector<uint8_t>& packet_;
  std::optional<uint32_t> serial_;
  uint32_t next_sequence_ = 0;
  // The current page (its views stay valid until the next page is read) and
  // how far its segments are used.
  OggPage page_;
  size_t next_segment_ = 0;
  size_t body_used_ = 0;
};

}  // namespace tagsmith::engine
