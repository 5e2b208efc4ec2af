// Bytes of WAV and AIFF files built in tests: chunks, the form around them,
// and the chunks the readers check (shared by the container tests and the
// reading-cost test).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mpeg/stream_bytes.h"

namespace tagsmith::engine::testing {

enum class Order { Little, Big };

inline Bytes u16(uint32_t v, Order order) {
  return order == Order::Little ? Bytes{uint8_t(v), uint8_t(v >> 8)}
                                : Bytes{uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes u32(uint32_t v, Order order) {
  return order == Order::Little
             ? Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}
             : Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Id, size, payload and, after an odd payload, a pad byte (unless left out).
inline Bytes chunk(std::string_view id, const Bytes& payload, Order order, bool pad = true) {
  Bytes out = concat({text_bytes(id), u32(uint32_t(payload.size()), order), payload});
  if (pad && payload.size() % 2 == 1) out.push_back(0);
  return out;
}
inline Bytes riff_chunk(std::string_view id, const Bytes& payload, bool pad = true) {
  return chunk(id, payload, Order::Little, pad);
}
inline Bytes iff_chunk(std::string_view id, const Bytes& payload, bool pad = true) {
  return chunk(id, payload, Order::Big, pad);
}

// The 12-byte form header and the chunks; the stored size is the true one
// unless `stored_size` is given.
inline Bytes form(std::string_view container, std::string_view type, const Bytes& chunks,
                  Order order, std::optional<uint32_t> stored_size = std::nullopt) {
  const uint32_t size = stored_size.value_or(uint32_t(4 + chunks.size()));
  return concat({text_bytes(container), u32(size, order), text_bytes(type), chunks});
}
inline Bytes wav(const Bytes& chunks, std::optional<uint32_t> stored_size = std::nullopt) {
  return form("RIFF", "WAVE", chunks, Order::Little, stored_size);
}
inline Bytes aiff(const Bytes& chunks, std::string_view type = "AIFF",
                  std::optional<uint32_t> stored_size = std::nullopt) {
  return form("FORM", type, chunks, Order::Big, stored_size);
}

// A PCM "fmt " chunk.
inline Bytes fmt_chunk(uint16_t channels = 1, uint32_t sample_rate = 8000, uint16_t bits = 16) {
  const uint16_t block_align = uint16_t(channels * bits / 8);
  return riff_chunk("fmt ", concat({u16(1, Order::Little), u16(channels, Order::Little),
                                    u32(sample_rate, Order::Little),
                                    u32(sample_rate * block_align, Order::Little),
                                    u16(block_align, Order::Little), u16(bits, Order::Little)}));
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// A "LIST" chunk of type INFO with NUL-terminated texts, padded to even sizes.
inline Bytes info_list(const Fields& fields) {
  Bytes payload = text_bytes("INFO");
  for (const auto& [id, text] : fields) {
    payload = concat({payload, riff_chunk(id, concat({text_bytes(text), Bytes{0}}))});
  }
  return riff_chunk("LIST", payload);
}

// An 80-bit extended number holding a positive whole number.
inline Bytes extended(uint32_t value) {
  int top = 31;
  while (top > 0 && !(value >> top)) --top;
  const uint16_t exponent = uint16_t(16383 + top);
  const uint64_t mantissa = uint64_t{value} << (63 - top);
  Bytes out = u16(exponent, Order::Big);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(mantissa >> shift));
  return out;
}

// The COMM payload of AIFF (18 bytes) or, with a compression type, AIFF-C.
inline Bytes comm_payload(uint16_t channels, uint16_t sample_size, const Bytes& rate,
                          std::string_view compression = {}) {
  Bytes out = concat(
      {u16(channels, Order::Big), u32(8000, Order::Big), u16(sample_size, Order::Big), rate});
  if (!compression.empty())
    out = concat({out, text_bytes(compression), Bytes{0, 0}});  // empty name
  return out;
}
inline Bytes comm_chunk(std::string_view compression = {}) {
  return iff_chunk("COMM", comm_payload(1, 16, extended(8000), compression));
}

}  // namespace tagsmith::engine::testing
