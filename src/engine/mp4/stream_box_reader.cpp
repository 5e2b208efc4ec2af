#include "engine/mp4/stream_box_reader.h"

#include <algorithm>
#include <cstdint>

#include "engine/io/stream_read.h"

namespace tagsmith::engine::mp4 {

Result<BoxHeader> StreamBoxReader::header(uint64_t offset, uint64_t end, bool bounded) {
  // Needs offset to be no greater than end, or the unsigned subtraction wraps.
  const uint64_t room = end - offset;
  auto decode = [&]() -> Result<BoxHeader> {
    const size_t skip = static_cast<size_t>(offset - window_offset_);
    const std::span<const uint8_t> head(window_.data() + skip, window_size_ - skip);
    return bounded ? decode_box_header(head, offset, room)
                   : decode_box_header_unbounded(head, offset, room);
  };
  const bool in_window = offset >= window_offset_ && offset < window_offset_ + window_size_;
  if (in_window) {
    // A header decoded from fewer bytes than a fresh read would give is the
    // same header: decoding only fails for want of bytes or on what it read.
    if (auto header = decode()) return header;
  }
  if (auto filled = fill(offset, end); !filled) return unexpected(std::move(filled).error());
  return decode();
}

Result<void> StreamBoxReader::fill(uint64_t offset, uint64_t end) {
  window_offset_ = offset;
  // Emptied before the seek, so that if the seek or the read fails, old bytes are not taken for
  // data at the new offset.
  window_size_ = 0;
  const auto wanted = static_cast<size_t>(std::min<uint64_t>(end - offset, window_.size()));
  if (auto moved = stream_.seek(offset); !moved) return moved;
  auto got = read_up_to(stream_, std::span<uint8_t>(window_.data(), wanted));
  if (!got) return unexpected(std::move(got).error());
  window_size_ = *got;
  return {};
}

Result<SharedBytes> StreamBoxReader::whole_box(const BoxHeader& box) {
  if (box.size > SIZE_MAX) return unexpected(Error::too_much_data());
  if (auto moved = stream_.seek(box.offset); !moved) return unexpected(std::move(moved).error());
  // A box is never past the end of the data here: its parent was checked.
  return stream_.read_shared(box.size);
}

}  // namespace tagsmith::engine::mp4
