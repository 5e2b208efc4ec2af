#include "engine/ogg/ogg_renumber.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>

#include "engine/io/block_pool.h"
#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"
#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_page.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kSequenceOffset = 18;
constexpr size_t kChecksumOffset = OggPage::kChecksumOffset;
constexpr size_t kMaxPageSize = OggPage::kHeaderSize + 255 + 255 * 255;
constexpr uint8_t kBeginsStream = 0x02;
constexpr uint8_t kEndsStream = 0x04;

// A window on the source that holds the largest page whole.
class Window {
 public:
  Window(ByteStream& source, uint64_t size) : source_(source), size_(size) {}

  // The bytes [offset, offset + n) for n up to kCapacity; fewer where the
  // data ends.
  Result<std::span<const uint8_t>> view(uint64_t offset, size_t n) {
    if (offset >= size_) return std::span<const uint8_t>();
    const uint64_t available = std::min<uint64_t>(n, size_ - offset);
    if (offset < offset_ || offset + available > offset_ + length_) {
      // Pooled memory (io/block_pool.h), not zero-filled: each fill reads
      // into it before any byte of it is looked at.
      if (!buffer_) buffer_.emplace(kCapacity);
      if (auto moved = source_.seek(offset); !moved) return unexpected(std::move(moved).error());
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kCapacity, size_ - offset));
      auto got = read_up_to(source_, buffer_->span().first(wanted));
      if (!got) return unexpected(std::move(got).error());
      offset_ = offset;
      length_ = *got;
    }
    const size_t start = static_cast<size_t>(offset - offset_);
    return std::span<const uint8_t>(buffer_->span())
        .subspan(start, std::min<size_t>(static_cast<size_t>(available), length_ - start));
  }

  // Twice 27 + 255 + 65025 = 65307 bytes, so one refill holds any page and leaves room for what
  // follows it.
  static constexpr size_t kCapacity = 2 * kMaxPageSize;

 private:
  ByteStream& source_;
  uint64_t size_;
  std::optional<FillableBytes> buffer_;
  uint64_t offset_ = 0;
  size_t length_ = 0;
};

struct PageHead {
  uint8_t header_type = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  uint32_t checksum = 0;
  uint64_t size = 0;
};

// The page at `offset`: nullopt when the bytes there are no page start,
// a size of 0 when the data ends inside its header or segment table.
Result<std::optional<PageHead>> page_head(Window& window, uint64_t offset) {
  auto head = window.view(offset, OggPage::kHeaderSize);
  if (!head) return unexpected(std::move(head).error());
  // A real page has at least 27 bytes, so size 0 is free to mean cut short, which ends the walk,
  // while nullopt starts a search.
  if (head->size() < OggPage::kHeaderSize) return std::optional<PageHead>(PageHead{});
  ByteReader reader(*head);
  if (reader.chars(4) != "OggS" || reader.u8() != 0) return std::optional<PageHead>();
  PageHead page;
  page.header_type = reader.u8();
  reader.skip(8);  // granule position
  page.serial = reader.u32le();
  page.sequence = reader.u32le();
  page.checksum = reader.u32le();
  const uint8_t count = reader.u8();
  // The header fields are copied out before this call, since it may refill the window under
  // `head`.
  auto table = window.view(offset + OggPage::kHeaderSize, count);
  if (!table) return unexpected(std::move(table).error());
  if (table->size() < count) return std::optional<PageHead>(PageHead{});
  // Two lacing values of 255 and 10 give 27 + 2 + 265 = 294 bytes.
  page.size = OggPage::kHeaderSize + count + std::accumulate(table->begin(), table->end(), 0u);
  return std::optional<PageHead>(page);
}

// Whether a whole page with a right checksum starts at `offset`.
Result<bool> checked_page_at(Window& window, uint64_t offset, uint64_t& budget) {
  auto head = page_head(window, offset);
  if (!head) return unexpected(std::move(head).error());
  if (!*head || (*head)->size == 0 || (*head)->size > budget) return false;
  // Charged before the checksum is computed, so false captures use up the budget too. A candidate
  // larger than what is left is refused at no charge.
  budget -= (*head)->size;
  auto bytes = window.view(offset, static_cast<size_t>((*head)->size));
  if (!bytes) return unexpected(std::move(bytes).error());
  if (bytes->size() < (*head)->size) return false;
  return ogg_page_checksum(*bytes) == (*head)->checksum;
}

// The next checked page at or after `from`, if any.
Result<std::optional<uint64_t>> resynchronise(Window& window, uint64_t from, uint64_t& budget) {
  constexpr std::string_view kCapture = "OggS";
  constexpr size_t kChunk = 4096;  // within the window mostly: few refills
  uint64_t at = from;
  while (budget > 0) {
    auto chunk = window.view(at, kChunk);
    if (!chunk) return unexpected(std::move(chunk).error());
    if (chunk->size() < kCapture.size()) return std::optional<uint64_t>();
    const auto hit = std::search(chunk->begin(), chunk->end(), kCapture.begin(), kCapture.end());
    if (hit == chunk->end()) {
      // Keeps the last 3 bytes for the next chunk, so that a capture split between two chunks is
      // found: a full chunk moves on by 4093.
      at += chunk->size() - (kCapture.size() - 1);
      continue;
    }
    const uint64_t candidate = at + static_cast<uint64_t>(hit - chunk->begin());
    auto checked = checked_page_at(window, candidate, budget);
    if (!checked) return unexpected(std::move(checked).error());
    if (*checked) return std::optional<uint64_t>(candidate);
    // The check may have refilled the window, so the loop fetches a new chunk from here.
    at = candidate + 1;
  }
  return std::optional<uint64_t>();
}

// Adds `delta` modulo 2^32, so 0xFFFFFFFF lowers the number by one. The page size must not be 0,
// because the checksum offset is subtracted from it; the walk ends before such a page gets here.
Splice renumbered(uint64_t offset, const PageHead& page, uint32_t delta) {
  const uint32_t sequence = page.sequence + delta;
  std::array<uint8_t, 4> change{};
  for (size_t i = 0; i < change.size(); ++i) {
    // The XOR holds the changed bits in stored byte order: 5 becoming 7 gives 02 00 00 00. In a
    // 294-byte page, 294 - 22 = 272 bytes follow the sequence number, with the checksum field
    // counted as zeros.
    change[i] = static_cast<uint8_t>((page.sequence ^ sequence) >> (8 * i));
  }
  // The checksum is linear: the change's own checksum, carried over the
  // bytes after it, is what the page's checksum changes by.
  const uint32_t checksum =
      page.checksum ^ ogg_crc_zeros(ogg_crc(change), page.size - kChecksumOffset);
  std::vector<uint8_t> bytes(8);
  for (size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(sequence >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
  }
  // The two fields are adjacent, bytes 18 to 21 and 22 to 25, so one splice replaces both.
  return {{offset + kSequenceOffset, 8}, std::move(bytes)};
}

}  // namespace

Result<void> renumber_later_pages(ByteStream& source, uint64_t start, uint64_t size,
                                  uint32_t serial, uint32_t delta, std::vector<Splice>& splices) {
  Window window(source, size);
  uint64_t budget = kMaxOggResyncBytes;
  uint64_t offset = start;
  while (offset < size) {
    auto head = page_head(window, offset);
    if (!head) return unexpected(std::move(head).error());
    if (!*head) {
      auto next = resynchronise(window, offset + 1, budget);
      if (!next) return unexpected(std::move(next).error());
      if (!*next) break;
      offset = **next;
      continue;
    }
    const PageHead& page = **head;
    if (page.size == 0 || page.size > size - offset) break;  // cut short
    if (page.serial == serial) {
      // Tested before the splice is added, so a new link keeps its numbers; the end flag is tested
      // after it, so the last page is still renumbered.
      if (page.header_type & kBeginsStream) break;
      splices.push_back(renumbered(offset, page, delta));
      if (page.header_type & kEndsStream) break;
    }
    offset += page.size;
  }
  // Stopping early counts as success, and the splices gathered so far stand.
  return {};
}

}  // namespace tagsmith::engine
