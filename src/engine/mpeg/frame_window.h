// The bytes a frame-sync search looks at: one window read where the search
// starts, and small reads of the bytes a check needs beyond it. Kept
// header-only so that the AAC reader shares it without linking the MPEG part.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

class FrameWindow {
 public:
  // Reads [from, from + length), or as much of it as the stream holds.
  static Result<FrameWindow> read(ByteStream& stream, uint64_t from, uint64_t length) {
    auto size = stream.size();
    if (!size) return unexpected(std::move(size).error());
    FrameWindow window(stream, from, *size);
    const uint64_t available = from < *size ? *size - from : 0;
    window.window_.resize(static_cast<size_t>(std::min(length, available)));
    auto got = window.read_into(from, window.window_);
    if (!got) return unexpected(std::move(got).error());
    window.window_.resize(*got);
    return window;
  }

  uint64_t start() const noexcept { return start_; }
  uint64_t data_size() const noexcept { return data_size_; }
  std::span<const uint8_t> bytes() const noexcept { return window_; }

  // The `count` bytes at `offset`, fewer where the data ends first; from the
  // window when it holds them. Valid until the next call.
  Result<std::span<const uint8_t>> at(uint64_t offset, size_t count) {
    if (offset >= data_size_) return std::span<const uint8_t>{};
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, data_size_ - offset));
    if (offset >= start_ && offset - start_ + wanted <= window_.size()) {
      return std::span<const uint8_t>(window_).subspan(static_cast<size_t>(offset - start_),
                                                       wanted);
    }
    scratch_.resize(wanted);
    auto got = read_into(offset, scratch_);
    if (!got) return unexpected(std::move(got).error());
    return std::span<const uint8_t>(scratch_.data(), *got);
  }

 private:
  FrameWindow(ByteStream& stream, uint64_t start, uint64_t data_size)
      : stream_(&stream), start_(start), data_size_(data_size) {}

  Result<size_t> read_into(uint64_t offset, std::span<uint8_t> buffer) {
    if (auto moved = stream_->seek(offset); !moved) return unexpected(std::move(moved).error());
    return read_up_to(*stream_, buffer);
  }

  ByteStream* stream_;
  uint64_t start_;
  uint64_t data_size_;
  std::vector<uint8_t> window_;
  std::vector<uint8_t> scratch_;
};

}  // namespace tagsmith::engine
