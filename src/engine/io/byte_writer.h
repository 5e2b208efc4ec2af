// Building bytes in memory, the write-side twin of ByteReader: appends
// integers in either byte order, bytes and text, and patches a value at an
// earlier position once it is known (a size field written before its data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tagsmith::engine {

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { bytes_.reserve(reserve); }
  // Appends to `bytes`, made to hold `reserve` bytes more.
  ByteWriter(std::vector<uint8_t> bytes, size_t reserve) : bytes_(std::move(bytes)) {
    bytes_.reserve(bytes_.size() + reserve);
  }

  size_t size() const noexcept { return bytes_.size(); }
  std::span<const uint8_t> view() const noexcept { return bytes_; }
  std::vector<uint8_t> take() && { return std::move(bytes_); }

  void u8(uint8_t value) { bytes_.push_back(value); }
  void u16be(uint16_t value) { uint_be(value, 2); }
  void u16le(uint16_t value) { uint_le(value, 2); }
  void u24be(uint32_t value) { uint_be(value, 3); }
  void u32be(uint32_t value) { uint_be(value, 4); }
  void u32le(uint32_t value) { uint_le(value, 4); }
  void u64be(uint64_t value) { uint_be(value, 8); }
  void u64le(uint64_t value) { uint_le(value, 8); }
  void bytes(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void chars(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // `count` more bytes, zero until the caller fills them in.
  std::span<uint8_t> extend(size_t count) {
    bytes_.resize(bytes_.size() + count);
    return std::span<uint8_t>(bytes_).last(count);
  }

  // Overwrite bytes already written, at `offset` (which with the value's
  // width must lie inside what was written: a programming error otherwise).
  void patch_u32be(size_t offset, uint32_t value) { patch_be(offset, value, 4); }
  void patch_u32le(size_t offset, uint32_t value) { patch_le(offset, value, 4); }
  void patch_u64be(size_t offset, uint64_t value) { patch_be(offset, value, 8); }
  void patch_u24be(size_t offset, uint32_t value) { patch_be(offset, value, 3); }

 private:
  void uint_be(uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void uint_le(uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void patch_be(size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    }
  }
  void patch_le(size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
      bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace tagsmith::engine
