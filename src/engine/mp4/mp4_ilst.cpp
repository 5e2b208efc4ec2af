#include "engine/mp4/mp4_ilst.h"

#include <cstdlib>

namespace tagsmith::engine {

Mp4Ilst::Mp4Ilst(std::vector<uint8_t> source, uint64_t source_offset, mp4::TagLocation location,
                 std::vector<mp4::IlstItem> items, bool read_pictures)
    : source_(std::move(source)),
      source_offset_(source_offset),
      location_(std::move(location)),
      items_(std::move(items)),
      read_pictures_(read_pictures) {}

std::span<const uint8_t> Mp4Ilst::bytes(const mp4::ByteRange& range) const noexcept {
  // Every range came from a box that was bounds-checked inside the source,
  // so a range outside it is a broken invariant: stop rather than guess.
  if (range.offset < source_offset_) std::abort();
  const uint64_t start = range.offset - source_offset_;
  if (start > source_.size() || range.length > source_.size() - start) std::abort();
  return std::span<const uint8_t>(source_).subspan(static_cast<size_t>(start),
                                                   static_cast<size_t>(range.length));
}

}  // namespace tagsmith::engine
