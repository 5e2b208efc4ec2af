// A stream that loses its end after its first read: a file cut by another
// process while a write is under way.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/io/memory_stream.h"

namespace tagsmith::engine::testing {

class ShrinkingStream final : public ByteStream {
 public:
  // Whether size() gives the length after the cut or still the one before
  // (as a stream that keeps the size it learnt would).
  enum class Size { AfterCut, AsBefore };

  ShrinkingStream(std::vector<uint8_t> bytes, uint64_t cut_to, Size size)
      : inner_(std::move(bytes)), old_size_(inner_.bytes().size()), cut_to_(cut_to), size_(size) {}

  Result<size_t> read(std::span<uint8_t> dst) override {
    auto n = inner_.read(dst);
    if (!cut_) {
      cut_ = true;
      (void)inner_.truncate(cut_to_);
    }
    return n;
  }
  Result<void> seek(uint64_t position) override { return inner_.seek(position); }
  uint64_t position() const noexcept override { return inner_.position(); }
  Result<uint64_t> size() override {
    if (size_ == Size::AsBefore) return old_size_;
    return inner_.size();
  }
  Result<void> write(std::span<const uint8_t> src) override {
    ++writes_;
    return inner_.write(src);
  }
  Result<void> truncate(uint64_t length) override {
    ++writes_;
    return inner_.truncate(length);
  }
  Result<void> reserve(uint64_t length) override {
    ++writes_;
    return inner_.reserve(length);
  }

  const std::vector<uint8_t>& bytes() const noexcept { return inner_.bytes(); }
  // Writes, truncations and reservations passed on.
  uint64_t changes() const noexcept { return writes_; }

 private:
  MemoryStream inner_;
  uint64_t old_size_;
  uint64_t cut_to_;
  Size size_;
  bool cut_ = false;
  uint64_t writes_ = 0;
};

}  // namespace tagsmith::engine::testing
