// The portable Ogg page checksum: sixteen bytes per step through lookup
// tables. Every other implementation must give the same results.
#pragma once

#include <cstdint>
#include <span>

namespace tagsmith::engine {

uint32_t ogg_crc_update_table(uint32_t crc, std::span<const uint8_t> bytes) noexcept;

}  // namespace tagsmith::engine
