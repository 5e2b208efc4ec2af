#include "engine/ogg/ogg_packets.h"

#include <algorithm>
#include <cstring>

namespace tagsmith::engine {
namespace {

// A comment packet holding a picture is large, and fresh memory of that size
// costs more to fault in than the packet costs to read; so each thread keeps
// its packet buffer from one read to the next, up to this capacity.
constexpr size_t kKeptPacketCapacity = size_t{1} << 20;

std::vector<uint8_t>& packet_buffer() {
  thread_local std::vector<uint8_t> buffer;
  if (buffer.capacity() > kKeptPacketCapacity) std::vector<uint8_t>().swap(buffer);
  return buffer;
}

}  // namespace

OggPacketReader::OggPacketReader(ByteStream& stream, uint64_t start, FileType type)
    : pages_(stream, start, type), type_(type), packet_(packet_buffer()) {}

Result<void> OggPacketReader::load_next_page(bool inside_packet) {
  auto page = pages_.next(serial_);
  if (!page) return unexpected(std::move(page).error());
  if (!*page) {
    return unexpected(Error::ogg_page("Too little data is available for the expected read"));
  }
  if (serial_ && (*page)->sequence != next_sequence_) {
    return unexpected(Error::bad_data(type_, "An Ogg page of the stream is missing"));
  }
  if (inside_packet && !(*page)->continues_packet()) {
    return unexpected(Error::bad_data(type_, "An Ogg packet ends without its last segment"));
  }
  serial_ = (*page)->serial;
  next_sequence_ = (*page)->sequence + 1;
  page_ = **page;
  next_segment_ = 0;
  body_used_ = 0;
  ++pages_loaded_;
  if (keep_records_) {
    records_.push_back({page_.offset, page_.size(), page_.header_type, page_.granule_position,
                        page_.sequence, page_.checksum,
                        std::vector<uint8_t>(page_.segments.begin(), page_.segments.end())});
  }
  // The tail of a packet that began before the first page read has no
  // beginning to join: pass over it.
  if (!inside_packet && page_.continues_packet()) {
    while (next_segment_ < page_.segments.size()) {
      const uint8_t length = page_.segments[next_segment_++];
      body_used_ += length;
      if (length < 255) break;
    }
  }
  return {};
}

void OggPacketReader::append(std::span<const uint8_t> piece) {
  if (!large_ && packet_.size() + piece.size() <= kKeptPacketCapacity) {
    packet_.insert(packet_.end(), piece.begin(), piece.end());
    return;
  }
  const std::span<const uint8_t> held =
      large_ ? std::span<const uint8_t>(large_->span().first(large_used_)) : packet_;
  const size_t needed = held.size() + piece.size();
  if (!large_ || needed > large_->size()) {
    FillableBytes bigger(std::max(needed, 2 * held.size()));
    if (!held.empty()) std::memcpy(bigger.span().data(), held.data(), held.size());
    large_used_ = held.size();
    large_.emplace(std::move(bigger));  // the smaller block goes back to the pool
    packet_.clear();
  }
  if (!piece.empty()) std::memcpy(large_->span().data() + large_used_, piece.data(), piece.size());
  large_used_ += piece.size();
}

Result<std::span<const uint8_t>> OggPacketReader::next_packet() {
  packet_.clear();
  large_.reset();
  large_used_ = 0;
  bool inside_packet = false;
  while (true) {
    if (next_segment_ == page_.segments.size()) {
      if (auto loaded = load_next_page(inside_packet); !loaded) {
        return unexpected(std::move(loaded).error());
      }
      continue;
    }
    // Take the packet's segments on this page in one piece: every 255 up to
    // the first shorter one, which ends the packet.
    if (!inside_packet) packet_begin_ = {pages_loaded_ - 1, next_segment_};
    size_t length = 0;
    bool ends = false;
    while (next_segment_ < page_.segments.size() && !ends) {
      const uint8_t segment = page_.segments[next_segment_++];
      length += segment;
      ends = segment < 255;
    }
    const size_t packet_size = large_ ? large_used_ : packet_.size();
    if (packet_size + length > kMaxOggPacketSize) return unexpected(Error::too_much_data());
    append(page_.body.subspan(body_used_, length));
    body_used_ += length;
    inside_packet = true;
    if (ends) {
      packet_end_ = {pages_loaded_ - 1, next_segment_};
      if (large_) return std::span<const uint8_t>(large_->span().first(large_used_));
      return std::span<const uint8_t>(packet_);
    }
  }
}

}  // namespace tagsmith::engine
