// Continuing the checksum over zero bytes: processing n zero bytes
// multiplies the register by x^(8n) modulo the polynomial.
#include "engine/ogg/ogg_crc.h"

namespace tagsmith::engine {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

// a * b modulo the polynomial; bit 31 holds the coefficient of x^31.
constexpr uint32_t multiply(uint32_t a, uint32_t b) noexcept {
  uint32_t product = 0;
  for (int bit = 31; bit >= 0; --bit) {
    product = (product & 0x80000000u) ? (product << 1) ^ kPolynomial : product << 1;
    if ((a >> bit) & 1) product ^= b;
  }
  return product;
}

}  // namespace

uint32_t ogg_crc_zeros(uint32_t crc, uint64_t zero_bytes) noexcept {
  uint32_t power = 0x100;  // x^8: one zero byte
  while (zero_bytes != 0) {
    if (zero_bytes & 1) crc = multiply(crc, power);
    power = multiply(power, power);
    zero_bytes >>= 1;
  }
  return crc;
}

}  // namespace tagsmith::engine
