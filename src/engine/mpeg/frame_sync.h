// When a frame sync is taken for the start of an MPEG audio or ADTS stream.
// A header alone is four (ADTS: seven) bytes that pictures, RIFF variants and
// other files hold by chance, so a sync counts only when the stream goes on
// from it:
// - the next frame header, where the first one's length puts it, parses too
//   and continues the stream (Kind::continues: the same version, layer and
//   sample rate for MPEG; the same profile, rate and channels for ADTS); or
// - the first frame ends exactly where the data ends or where a trailing tag
//   begins (trailing_tag_starts.h), as in a file of a single frame.
// A free-format MPEG frame (bitrate index 0) states no length: it counts when
// a second free-format header of the same stream follows within the lengths
// a frame of 8 to 640 kbit/s takes, and a third lies where the same length
// (with each frame's own padding) puts it. A free-format stream of fewer than
// three frames is not recognised.
//
// Kept header-only so that the AAC reader shares it without linking the MPEG
// part. A Kind names the header type and says how it is parsed, how long its
// frame is (0 for the free format) and which headers continue it; a kind with
// a free format also gives the bounds of its length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/mpeg/frame_window.h"
#include "engine/mpeg/trailing_tag_starts.h"

namespace tagsmith::engine {

// The lengths a free-format frame may take, without its padding slot.
struct FreeFormatLengths {
  uint32_t shortest = 0;
  uint32_t longest = 0;
  uint32_t padding = 0;  // the bytes the header's padding bit adds
};

// What the confirmations of one search share: its window, and the places
// where trailing tags may begin, found once and only when needed.
class FrameSyncSearch {
 public:
  explicit FrameSyncSearch(FrameWindow window, ByteStream& stream)
      : window_(std::move(window)), stream_(&stream) {}

  FrameWindow& window() noexcept { return window_; }

  Result<bool> ends_the_audio(uint64_t frame_end) {
    if (frame_end == window_.data_size()) return true;
    if (frame_end > window_.data_size()) return false;
    if (!tag_starts_) {
      auto starts = trailing_tag_starts(*stream_, window_.data_size());
      if (!starts) return unexpected(std::move(starts).error());
      tag_starts_ = std::move(*starts);
    }
    for (uint64_t start : *tag_starts_) {
      if (start == frame_end) return true;
    }
    return false;
  }

 private:
  FrameWindow window_;
  ByteStream* stream_;
  std::optional<std::vector<uint64_t>> tag_starts_;
};

namespace frame_sync_detail {

// The header at `offset` when it parses and continues `first`.
template <class Kind>
Result<std::optional<typename Kind::Header>> continuing_header(FrameWindow& window, uint64_t offset,
                                                               const typename Kind::Header& first) {
  auto bytes = window.at(offset, Kind::kHeaderSize);
  if (!bytes) return unexpected(std::move(bytes).error());
  auto next = Kind::parse(*bytes);
  if (next && Kind::continues(first, *next)) return next;
  return std::optional<typename Kind::Header>{};
}

template <class Kind>
Result<bool> free_format_confirmed(FrameWindow& window, uint64_t offset,
                                   const typename Kind::Header& header) {
  const FreeFormatLengths lengths = Kind::free_format_lengths(header);
  const uint64_t nearest = offset + lengths.shortest + lengths.padding;
  const uint64_t farthest = offset + lengths.longest + lengths.padding;
  auto span_bytes = window.at(nearest, static_cast<size_t>(farthest - nearest) + Kind::kHeaderSize);
  if (!span_bytes) return unexpected(std::move(span_bytes).error());
  // Copied: the third header's read below may reuse the window's buffer.
  const std::vector<uint8_t> span(span_bytes->begin(), span_bytes->end());
  for (size_t at = 0; at + Kind::kHeaderSize <= span.size(); ++at) {
    const auto second = Kind::parse(std::span<const uint8_t>(span).subspan(at, Kind::kHeaderSize));
    if (!second || !Kind::continues(header, *second)) continue;
    const uint64_t second_offset = nearest + at;
    const uint64_t length = second_offset - offset - lengths.padding;
    const uint64_t third_offset =
        second_offset + length + Kind::free_format_lengths(*second).padding;
    auto third = continuing_header<Kind>(window, third_offset, header);
    if (!third) return unexpected(std::move(third).error());
    if (*third) return true;
  }
  return false;
}

}  // namespace frame_sync_detail

// Whether the header parsed at `offset` starts a stream, by the rule above.
template <class Kind>
Result<bool> frame_sync_confirmed(FrameSyncSearch& search, uint64_t offset,
                                  const typename Kind::Header& header) {
  const uint32_t length = Kind::frame_length(header);
  if (length == 0) {
    if constexpr (requires { Kind::free_format_lengths(header); }) {
      return frame_sync_detail::free_format_confirmed<Kind>(search.window(), offset, header);
    } else {
      return false;
    }
  }
  auto next = frame_sync_detail::continuing_header<Kind>(search.window(), offset + length, header);
  if (!next) return unexpected(std::move(next).error());
  if (*next) return true;
  return search.ends_the_audio(offset + length);
}

// The header at `offset` of the window when one parses there and starts a
// stream.
template <class Kind>
Result<std::optional<typename Kind::Header>> confirmed_header_at(FrameSyncSearch& search,
                                                                 uint64_t offset) {
  auto bytes = search.window().at(offset, Kind::kHeaderSize);
  if (!bytes) return unexpected(std::move(bytes).error());
  const auto header = Kind::parse(*bytes);
  if (!header) return std::optional<typename Kind::Header>{};
  auto confirmed = frame_sync_confirmed<Kind>(search, offset, *header);
  if (!confirmed) return unexpected(std::move(confirmed).error());
  if (!*confirmed) return std::optional<typename Kind::Header>{};
  return header;
}

// A search that may skip up to `max_junk` bytes from `from`: its window holds
// every header it may start at.
inline Result<FrameSyncSearch> start_frame_sync_search(ByteStream& stream, uint64_t from,
                                                       uint32_t max_junk, size_t header_size) {
  auto window = FrameWindow::read(stream, from, uint64_t{max_junk} + header_size);
  if (!window) return unexpected(std::move(window).error());
  return FrameSyncSearch(std::move(*window), stream);
}

}  // namespace tagsmith::engine
