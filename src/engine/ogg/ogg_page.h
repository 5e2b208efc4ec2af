// Reading Ogg pages one after another from a stream: the 27-byte header, the
// segment table and the body, with the checksum verified.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/file_type.h"
#include "engine/io/byte_stream.h"
#include "engine/io/scratch_buffer.h"

namespace tagsmith::engine {

struct OggPage {
  static constexpr size_t kHeaderSize = 27;
  // Where the four checksum bytes sit in the header.
  static constexpr size_t kChecksumOffset = 22;

  uint64_t offset = 0;  // where the page starts in the stream
  uint8_t header_type = 0;
  uint64_t granule_position = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  uint32_t checksum = 0;
  // Views into the reader's buffer, valid until its next call.
  std::span<const uint8_t> segments;  // the lacing values
  std::span<const uint8_t> body;

  bool continues_packet() const noexcept { return header_type & 0x01; }
  bool begins_stream() const noexcept { return header_type & 0x02; }
  bool ends_stream() const noexcept { return header_type & 0x04; }
  uint64_t size() const noexcept { return kHeaderSize + segments.size() + body.size(); }
};

// The checksum of a whole page (header, segment table and body), computed
// with its own checksum field taken as zero.
uint32_t ogg_page_checksum(std::span<const uint8_t> page) noexcept;

class OggPageReader {
 public:
  // Reads pages from `start` on; `type` names the file in error texts.
  OggPageReader(ByteStream& stream, uint64_t start, FileType type);

  // The next page, or nullopt when the data ends where a page would start.
  // With a serial number, pages of other logical streams are passed over by
  // their headers, unchecked. A missing "OggS", a version other than 0, an
  // empty segment table, a page cut short and a checksum mismatch fail.
  Result<std::optional<OggPage>> next(std::optional<uint32_t> serial = std::nullopt);

  // The serial numbers of the pages passed over, each once, in the order
  // met; at most kMaxOtherSerials of them.
  static constexpr size_t kMaxOtherSerials = 64;
  const std::vector<uint32_t>& other_serials() const noexcept { return other_serials_; }

 private:
  // The bytes [offset, offset + n) from the window, refilled from the stream
  // as needed; fewer than n only where the data ends.
  Result<std::span<const uint8_t>> view(uint64_t offset, size_t n);

  ByteStream& stream_;
  uint64_t next_offset_;
  FileType type_;
  std::vector<uint32_t> other_serials_;
  // The bytes read ahead: memory of the thread, kept for its next read.
  ScratchBuffer window_;
  uint64_t window_offset_ = 0;
  size_t window_length_ = 0;
  // Pages are read ahead, so that the small header pages at the start of a
  // stream cost one read together. Each further read takes four times the
  // amount, up to the maximum, so that a comment packet over many pages (a
  // picture) costs few reads while little is read past a short one.
  static constexpr size_t kFirstReadAhead = 4096;
  static constexpr size_t kReadAheadGrowth = 4;
  static constexpr size_t kMaxReadAhead = 65536;
  size_t read_ahead_ = kFirstReadAhead;
};

}  // namespace tagsmith::engine
