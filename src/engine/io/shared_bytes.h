// Read-only bytes that keep alive the memory they view. Copying or slicing
// them copies no byte: a tag's frames, the pictures of its generic view and
// the JavaScript Buffers made of those can all view the one buffer the tag
// was read into, which lives until the last of them lets go.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace tagsmith::engine {

class SharedBytes {
 public:
  SharedBytes() = default;
  // `view` lies inside the memory that `owner` keeps alive, `held` bytes in
  // all (the view's own size when not given).
  SharedBytes(std::shared_ptr<const void> owner, std::span<const uint8_t> view,
              size_t held = 0) noexcept
      : owner_(std::move(owner)), view_(view), held_(std::max(held, view.size())) {}
  // Takes over a vector without copying its bytes.
  SharedBytes(std::vector<uint8_t> bytes);  // NOLINT(google-explicit-constructor)
  SharedBytes(std::initializer_list<uint8_t> bytes) : SharedBytes(std::vector<uint8_t>(bytes)) {}

  static SharedBytes adopt(std::vector<uint8_t> bytes) { return SharedBytes(std::move(bytes)); }
  // A copy in memory of its own (block_pool.h: reused memory when large).
  static SharedBytes copy_of(std::span<const uint8_t> bytes);

  std::span<const uint8_t> span() const noexcept { return view_; }
  operator std::span<const uint8_t>() const noexcept { return view_; }  // NOLINT
  const uint8_t* data() const noexcept { return view_.data(); }
  size_t size() const noexcept { return view_.size(); }
  bool empty() const noexcept { return view_.empty(); }
  const uint8_t* begin() const noexcept { return view_.data(); }
  const uint8_t* end() const noexcept { return view_.data() + view_.size(); }

  // A part of these bytes, sharing their memory; clamped to what exists.
  SharedBytes slice(size_t offset, size_t count) const noexcept {
    offset = std::min(offset, view_.size());
    count = std::min(count, view_.size() - offset);
    return SharedBytes(owner_, view_.subspan(offset, count), held_);
  }
  SharedBytes slice_from(size_t offset) const noexcept { return slice(offset, view_.size()); }
  // The part of these bytes that `inner` views, sharing their memory; a copy
  // of `inner` when it does not lie inside them.
  SharedBytes part(std::span<const uint8_t> inner) const;

  // How much memory the owner keeps alive for these bytes, their own
  // included: the whole tag for a picture sliced out of it.
  size_t held_size() const noexcept { return held_; }
  // These bytes in memory of their own when they are less than a quarter of
  // what their owner keeps alive, so that a result that outlives the read
  // (a Buffer) does not keep a whole tag alive; otherwise they as they are.
  SharedBytes compacted() const;

  std::vector<uint8_t> to_vector() const { return {view_.begin(), view_.end()}; }
  // What keeps the memory alive (null for empty bytes that own nothing).
  const std::shared_ptr<const void>& owner() const noexcept { return owner_; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) noexcept {
    return std::ranges::equal(a.view_, b.view_);
  }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const uint8_t> view_;
  size_t held_ = 0;
};

}  // namespace tagsmith::engine
