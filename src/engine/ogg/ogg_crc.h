// The checksum of Ogg pages: CRC-32 with the polynomial 0x04C11DB7, most
// significant bit first, starting from 0 and without a final inversion.
#pragma once

#include <cstdint>
#include <span>

namespace tagsmith::engine {

// Continues a checksum over more bytes; start with 0. Longer inputs go to the
// fastest implementation this processor runs (ogg_crc_kernels.h).
uint32_t ogg_crc_update(uint32_t crc, std::span<const uint8_t> bytes) noexcept;

inline uint32_t ogg_crc(std::span<const uint8_t> bytes) noexcept {
  return ogg_crc_update(0, bytes);
}

// The checksum continued over `zero_bytes` zero bytes, in time logarithmic
// in their number. As the checksum is linear, this updates a page's
// checksum after a change of a few bytes without reading the page again.
uint32_t ogg_crc_zeros(uint32_t crc, uint64_t zero_bytes) noexcept;

}  // namespace tagsmith::engine
