// A bounds-checked reader over bytes already in memory.
//
// Invariant: position() <= size(). A read that would pass the end reads
// nothing, returns zero (or an empty span), and marks the reader as overrun;
// the mark is sticky, so a parser may read a whole structure and check
// overrun() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tagsmith::engine {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) noexcept : data_(data) {}

  size_t size() const noexcept { return data_.size(); }
  size_t position() const noexcept { return position_; }
  size_t remaining() const noexcept { return data_.size() - position_; }
  bool at_end() const noexcept { return position_ == data_.size(); }
  bool overrun() const noexcept { return overrun_; }
  bool has(size_t n) const noexcept { return n <= remaining(); }

  uint8_t u8() noexcept {
    if (!take(1)) return 0;
    return data_[position_ - 1];
  }
  uint16_t u16be() noexcept { return static_cast<uint16_t>(uint_be(2)); }
  uint16_t u16le() noexcept { return static_cast<uint16_t>(uint_le(2)); }
  uint32_t u24be() noexcept { return static_cast<uint32_t>(uint_be(3)); }
  uint32_t u32be() noexcept { return static_cast<uint32_t>(uint_be(4)); }
  uint32_t u32le() noexcept { return static_cast<uint32_t>(uint_le(4)); }
  uint64_t u64be() noexcept { return uint_be(8); }
  uint64_t u64le() noexcept { return uint_le(8); }

  // The next n bytes, or an empty span (and the overrun mark) if fewer remain.
  std::span<const uint8_t> bytes(size_t n) noexcept {
    if (!take(n)) return {};
    return data_.subspan(position_ - n, n);
  }
  std::string_view chars(size_t n) noexcept {
    auto b = bytes(n);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  // Everything from the position to the end.
  std::span<const uint8_t> rest() noexcept { return bytes(remaining()); }
  bool skip(size_t n) noexcept { return take(n); }
  // Moves to an absolute offset within the data.
  bool seek(size_t offset) noexcept {
    if (offset > data_.size()) {
      overrun_ = true;
      return false;
    }
    position_ = offset;
    return true;
  }
  // The bytes not read yet, without consuming them.
  std::span<const uint8_t> peek_rest() const noexcept { return data_.subspan(position_); }

 private:
  bool take(size_t n) noexcept {
    if (n > remaining()) {
      overrun_ = true;
      return false;
    }
    position_ += n;
    return true;
  }
  uint64_t uint_be(size_t n) noexcept {
    if (!take(n)) return 0;
    uint64_t value = 0;
    for (size_t i = position_ - n; i < position_; ++i) value = (value << 8) | data_[i];
    return value;
  }
  uint64_t uint_le(size_t n) noexcept {
    if (!take(n)) return 0;
    uint64_t value = 0;
    for (size_t i = position_; i > position_ - n; --i) value = (value << 8) | data_[i - 1];
    return value;
  }

  std::span<const uint8_t> data_;
  size_t position_ = 0;
  bool overrun_ = false;
};

}  // namespace tagsmith::engine
