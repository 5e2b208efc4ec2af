// A read-only stream of head bytes, then a run of zero bytes that is never
// stored, then tail bytes: a file with a huge mdat that costs no memory.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine::mp4::testing {

class SparseStream final : public ByteStream {
 public:
  SparseStream(std::vector<uint8_t> head, uint64_t zeros, std::vector<uint8_t> tail)
      : head_(std::move(head)), zeros_(zeros), tail_(std::move(tail)) {}

  Result<size_t> read(std::span<uint8_t> dst) override {
    size_t done = 0;
    while (done < dst.size() && position_ < total()) {
      const auto [piece, available] = at(position_);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(dst.size() - done, available));
      if (piece == nullptr) {
        std::memset(dst.data() + done, 0, n);
      } else {
        std::memcpy(dst.data() + done, piece, n);
      }
      done += n;
      position_ += n;
    }
    return done;
  }
  Result<void> seek(uint64_t position) override {
    position_ = position;
    return {};
  }
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override { return total(); }

 private:
  uint64_t total() const noexcept { return head_.size() + zeros_ + tail_.size(); }
  // The stored bytes at a position (nullptr inside the zeros) and how many
  // follow in the same piece.
  std::pair<const uint8_t*, uint64_t> at(uint64_t position) const noexcept {
    if (position < head_.size()) return {head_.data() + position, head_.size() - position};
    position -= head_.size();
    if (position < zeros_) return {nullptr, zeros_ - position};
    position -= zeros_;
    return {tail_.data() + position, tail_.size() - position};
  }

  std::vector<uint8_t> head_;
  uint64_t zeros_;
  std::vector<uint8_t> tail_;
  uint64_t position_ = 0;
};

}  // namespace tagsmith::engine::mp4::testing
