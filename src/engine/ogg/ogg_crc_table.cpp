/*
 * Computes the checksum with sixteen tables built at compile time, taking whole 16-byte steps
 * first and then the remaining bytes singly through table 0.
 */
#include "engine/ogg/ogg_crc_table.h"

#include <array>

#include "engine/ogg/ogg_crc_fold.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kSlices = 16;

using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table k gives the checksum contribution of a byte followed by k zero
// bytes, so sixteen bytes are folded in per step.
constexpr Tables make_tables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    // The byte enters at the top because the most significant bit goes first. For i = 1, seven
    // shifts reach 0x80000000 and the eighth leaves the polynomial, 0x04C11DB7.
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) ? (crc << 1) ^ ogg_crc_fold::kPolynomial : crc << 1;
    }
    tables[0][i] = crc;
  }
  for (size_t k = 1; k < kSlices; ++k) {
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      // Runs the previous entry over one more zero byte: tables[1][1] is 0xC11DB700 ^
      // tables[0][0x04].
      tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

constexpr Tables kTables = make_tables();

constexpr uint32_t load_be32(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

uint32_t ogg_crc_update_table(uint32_t crc, std::span<const uint8_t> bytes) noexcept {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    // The running checksum is 32 bits wide, so it mixes with the first four bytes only.
    const uint32_t w0 = crc ^ load_be32(p);
    const uint32_t w1 = load_be32(p + 4);
    const uint32_t w2 = load_be32(p + 8);
    const uint32_t w3 = load_be32(p + 12);
    // The first byte has fifteen bytes after it and uses table 15, the last has none and uses
    // table 0.
    crc = kTables[15][w0 >> 24] ^ kTables[14][(w0 >> 16) & 0xFF] ^ kTables[13][(w0 >> 8) & 0xFF] ^
          kTables[12][w0 & 0xFF] ^ kTables[11][w1 >> 24] ^ kTables[10][(w1 >> 16) & 0xFF] ^
          kTables[9][(w1 >> 8) & 0xFF] ^ kTables[8][w1 & 0xFF] ^ kTables[7][w2 >> 24] ^
          kTables[6][(w2 >> 16) & 0xFF] ^ kTables[5][(w2 >> 8) & 0xFF] ^ kTables[4][w2 & 0xFF] ^
          kTables[3][w3 >> 24] ^ kTables[2][(w3 >> 16) & 0xFF] ^ kTables[1][(w3 >> 8) & 0xFF] ^
          kTables[0][w3 & 0xFF];
  }
  for (; left > 0; --left, ++p) crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ *p];
  return crc;
}

}  // namespace tagsmith::engine
