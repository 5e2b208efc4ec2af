/*
 * Makes shared views out of a vector, a copy or a range of existing bytes, and copies where
 * sharing is impossible or would keep too much memory alive.
 */
#include "engine/io/shared_bytes.h"

#include "engine/io/block_pool.h"

namespace tagsmith::engine {

SharedBytes::SharedBytes(std::vector<uint8_t> bytes) {
  auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  view_ = std::span<const uint8_t>(*owner);
  held_ = owner->capacity();
  owner_ = std::move(owner);
}

SharedBytes SharedBytes::copy_of(std::span<const uint8_t> bytes) {
  FillableBytes copy(bytes.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), copy.span().begin());
  return std::move(copy).share();
}

SharedBytes SharedBytes::part(std::span<const uint8_t> inner) const {
  const auto start = reinterpret_cast<uintptr_t>(view_.data());
  const auto inner_start = reinterpret_cast<uintptr_t>(inner.data());
  // The first test keeps the subtractions from wrapping when `inner` starts before the view.
  if (inner_start < start || inner_start - start > view_.size() ||
      inner.size() > view_.size() - (inner_start - start)) {
    return copy_of(inner);
  }
  return slice(inner_start - start, inner.size());
}

SharedBytes SharedBytes::compacted() const {
  // With 100 bytes held, a view of 25 stays shared and one of 24 is copied.
  if (size() >= held_ / 4) return *this;
  return copy_of(view_);
}

}  // namespace tagsmith::engine
