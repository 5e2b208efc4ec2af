// Bounds-checked looks at bytes in memory, for the signature tests: every
// read names its offset and gives nothing when the data ends before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tagsmith::sniff {

using Bytes = std::span<const uint8_t>;

// Whether `data` holds `pattern` at `offset`. Patterns are string literals
// ("\x89PNG"); those that hold a NUL need the sv suffix to keep it.
constexpr bool has_at(Bytes data, size_t offset, std::string_view pattern) noexcept {
  if (offset > data.size() || pattern.size() > data.size() - offset) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (data[offset + i] != static_cast<uint8_t>(pattern[i])) return false;
  }
  return true;
}

constexpr bool starts_with(Bytes data, std::string_view pattern) noexcept {
  return has_at(data, 0, pattern);
}

// `size` bytes at `offset`, or none when they do not all lie in the data.
constexpr std::optional<Bytes> bytes_at(Bytes data, size_t offset, size_t size) noexcept {
  if (offset > data.size() || size > data.size() - offset) return std::nullopt;
  return data.subspan(offset, size);
}

inline std::string_view as_chars(Bytes bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

namespace detail {

constexpr std::optional<uint64_t> uint_at(Bytes data, size_t offset, size_t width,
                                          bool big_endian) noexcept {
  const auto field = bytes_at(data, offset, width);
  if (!field) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    const uint8_t byte = big_endian ? (*field)[i] : (*field)[width - 1 - i];
    value = (value << 8) | byte;
  }
  return value;
}

}  // namespace detail

// Unsigned integers at an offset, or none when they do not fit in the data.
constexpr std::optional<uint16_t> u16le(Bytes data, size_t offset) noexcept {
  const auto value = detail::uint_at(data, offset, 2, false);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}
constexpr std::optional<uint16_t> u16be(Bytes data, size_t offset) noexcept {
  const auto value = detail::uint_at(data, offset, 2, true);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}
constexpr std::optional<uint32_t> u32le(Bytes data, size_t offset) noexcept {
  const auto value = detail::uint_at(data, offset, 4, false);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}
constexpr std::optional<uint32_t> u32be(Bytes data, size_t offset) noexcept {
  const auto value = detail::uint_at(data, offset, 4, true);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}
constexpr std::optional<uint64_t> u64le(Bytes data, size_t offset) noexcept {
  return detail::uint_at(data, offset, 8, false);
}

}  // namespace tagsmith::sniff
