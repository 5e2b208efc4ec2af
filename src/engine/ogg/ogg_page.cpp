/*
 * Steps through the pages of an Ogg stream and hands out those of one logical stream with their
 * checksums verified. next() parses the header at next_offset_, works out the page's length from
 * its lacing values and moves next_offset_ past it, whether the page is returned or skipped. Its
 * bytes come through view(), which slides a read-ahead window over the stream. The spans in a
 * returned page point into that window, so a later call may overwrite them.
 */
#include "engine/ogg/ogg_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"
#include "engine/ogg/ogg_crc.h"

namespace tagsmith::engine {
namespace {

constexpr std::string_view kTooLittleData = "Too little data is available for the expected read";

ScratchSlot& window_slot() {
  thread_local ScratchSlot slot;
  return slot;
}

}  // namespace

OggPageReader::OggPageReader(ByteStream& stream, uint64_t start, FileType type)
    : stream_(stream), next_offset_(start), type_(type), window_(window_slot()) {}

// Feeds four zeros in place of bytes 22 to 25, so the page is neither copied nor changed. It must
// hold at least those 26 bytes.
uint32_t ogg_page_checksum(std::span<const uint8_t> page) noexcept {
  constexpr size_t kAt = OggPage::kChecksumOffset;
  constexpr std::array<uint8_t, 4> kZeroChecksum{};
  uint32_t crc = ogg_crc_update(0, page.first(kAt));
  crc = ogg_crc_update(crc, kZeroChecksum);
  return ogg_crc_update(crc, page.subspan(kAt + kZeroChecksum.size()));
}

Result<std::span<const uint8_t>> OggPageReader::view(uint64_t offset, size_t n) {
  const uint64_t window_end = window_offset_ + window_length_;
  if (offset >= window_offset_ && offset + n <= window_end) {
    return std::span<const uint8_t>(window_.data() + (offset - window_offset_), n);
  }
  // Keep the held bytes from `offset` on and read what follows them.
  size_t kept = 0;
  // For example, with bytes 0 to 4095 held after the first fill, a request for 282 bytes at 4000
  // keeps 96, moves them to the front and reads up to 16288 more from 4096 on.
  if (offset >= window_offset_ && offset < window_end) {
    kept = static_cast<size_t>(window_end - offset);
    std::memmove(window_.data(), window_.data() + (offset - window_offset_), kept);
  }
  // Set before the seek and the read, so that if either fails the window still describes just the
  // bytes it kept.
  window_offset_ = offset;
  window_length_ = kept;
  // A request that misses the window has kept < n, so wanted - kept cannot wrap.
  const size_t wanted = std::max(n, read_ahead_);
  read_ahead_ = std::min(read_ahead_ * kReadAheadGrowth, kMaxReadAhead);
  window_.reserve(wanted, kept);
  if (auto moved = stream_.seek(offset + kept); !moved) return unexpected(std::move(moved).error());
  // No more than the stream holds, which saves a read that finds its end.
  size_t reading = wanted - kept;
  if (auto left = remaining_bytes(stream_); left && *left < reading) {
    reading = static_cast<size_t>(*left);
  }
  auto got = read_up_to(stream_, std::span<uint8_t>(window_.data() + kept, reading));
  if (!got) return unexpected(std::move(got).error());
  window_length_ += *got;
  // A result shorter than n is how callers learn that the data ended; it is not an error here.
  return std::span<const uint8_t>(window_.data(), std::min(n, window_length_));
}

Result<std::optional<OggPage>> OggPageReader::next(std::optional<uint32_t> serial) {
  while (true) {
    const uint64_t offset = next_offset_;
    // 282 bytes cover the header and the longest segment table in one view. Near the end of the
    // data fewer may come back, hence the size checks below.
    auto head = view(offset, OggPage::kHeaderSize + 255);
    if (!head) return unexpected(std::move(head).error());
    if (head->empty()) return std::optional<OggPage>{};
    if (head->size() < OggPage::kHeaderSize) return unexpected(Error::ogg_page(kTooLittleData));

    ByteReader reader(*head);
    if (reader.chars(4) != "OggS") {
      return unexpected(Error::ogg_page("Page is missing a magic signature"));
    }
    if (reader.u8() != 0) {
      return unexpected(Error::ogg_page("Invalid stream structure version (Should always be 0)"));
    }
    OggPage page;
    page.offset = offset;
    page.header_type = reader.u8();
    page.granule_position = reader.u64le();
    page.serial = reader.u32le();
    page.sequence = reader.u32le();
    page.checksum = reader.u32le();
    const uint8_t segment_count = reader.u8();
    if (segment_count < 1) return unexpected(Error::ogg_page("Page has a segment count < 1"));
    if (!reader.has(segment_count)) return unexpected(Error::ogg_page(kTooLittleData));
    const auto lacing = reader.bytes(segment_count);
    // Lacing values 255, 255 and 10 make a body of 520 bytes and a page of 27 + 3 + 520 = 550.
    const size_t body_size = std::accumulate(lacing.begin(), lacing.end(), size_t{0});
    const size_t page_size = OggPage::kHeaderSize + segment_count + body_size;
    next_offset_ = offset + page_size;
    if (serial && page.serial != *serial) {
      // The cap bounds both the list and this linear search; pages of serials beyond it are still
      // skipped.
      if (other_serials_.size() < kMaxOtherSerials &&
          std::find(other_serials_.begin(), other_serials_.end(), page.serial) ==
              other_serials_.end()) {
        other_serials_.push_back(page.serial);
      }
      continue;
    }

    // This may move or refill the window, which invalidates head and lacing, so the segments are
    // taken again from bytes.
    auto bytes = view(offset, page_size);
    if (!bytes) return unexpected(std::move(bytes).error());
    if (bytes->size() < page_size) return unexpected(Error::ogg_page(kTooLittleData));
    if (ogg_page_checksum(*bytes) != page.checksum) {
      return unexpected(Error::bad_data(type_, "Ogg page checksum mismatch"));
    }
    page.segments = bytes->subspan(OggPage::kHeaderSize, segment_count);
    page.body = bytes->subspan(OggPage::kHeaderSize + segment_count);
    return std::optional<OggPage>(page);
  }
}

}  // namespace tagsmith::engine
