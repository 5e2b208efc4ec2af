// Bytes that keep alive the buffer they view. The frames of one tag all view
// the tag's single buffer, so splitting a tag into frames copies nothing, and
// a frame stays valid on its own however it is moved or copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tagsmith::engine::id3v2 {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::shared_ptr<const void> owner, std::span<const uint8_t> view) noexcept
      : owner_(std::move(owner)), view_(view) {}

  // Takes over a vector without copying its bytes.
  static SharedBytes adopt(std::vector<uint8_t> bytes) {
    auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    const std::span<const uint8_t> view(*owner);
    return SharedBytes(std::move(owner), view);
  }

  std::span<const uint8_t> span() const noexcept { return view_; }
  size_t size() const noexcept { return view_.size(); }
  bool empty() const noexcept { return view_.empty(); }

  // A part of these bytes, sharing their buffer; clamped to what exists.
  SharedBytes slice(size_t offset, size_t count) const noexcept {
    offset = std::min(offset, view_.size());
    count = std::min(count, view_.size() - offset);
    return SharedBytes(owner_, view_.subspan(offset, count));
  }
  SharedBytes slice_from(size_t offset) const noexcept { return slice(offset, view_.size()); }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const uint8_t> view_;
};

}  // namespace tagsmith::engine::id3v2
