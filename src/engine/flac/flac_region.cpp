/*
 * Collects kept and new bytes as splices. New bytes, or a gap before a kept range, open a splice
 * at the current position; the next kept range or take() fixes how many old bytes it replaces.
 */
#include "engine/flac/flac_region.h"

namespace tagsmith::engine {

void RegionBuilder::open() {
  if (open_) return;
  splices_.push_back({{position_, 0}, {}});
  open_ = true;
}

void RegionBuilder::keep(ByteRange range) {
  if (range.empty()) return;
  if (range.offset > position_) open();  // the bytes up to it are dropped
  if (open_) {
    Splice& splice = splices_.back();
    // With position_ at 100, keeping 120 to 130 closes a splice at 100 of length 20.
    splice.range.length = range.offset - splice.range.offset;
    open_ = false;
  }
  position_ = range.end();
}

void RegionBuilder::add(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  open();
  std::vector<uint8_t>& out = splices_.back().bytes;
  if (out.empty()) {
    out = std::move(bytes);
  } else {
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

std::vector<Splice> RegionBuilder::take() && {
  if (position_ < region_.end()) open();
  if (open_) {
    Splice& splice = splices_.back();
    splice.range.length = region_.end() - splice.range.offset;
  }
  return std::move(splices_);
}

}  // namespace tagsmith::engine
