// The implementations of the Ogg page checksum that ogg_crc_update chooses
// from at run time, for the tests and fuzzers that hold them against each
// other.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tagsmith::engine {

enum class OggCrcKernel {
  Table,   // portable
  Pclmul,  // x86-64 with PCLMULQDQ and SSSE3
  Pmull,   // AArch64 with the PMULL (64-bit polynomial multiply) instruction
};

// The kernels this processor can run, the table first and the fastest last.
std::span<const OggCrcKernel> available_ogg_crc_kernels() noexcept;

std::string_view ogg_crc_kernel_name(OggCrcKernel kernel) noexcept;

// ogg_crc_update through the given kernel, which must be available.
uint32_t ogg_crc_update_with(OggCrcKernel kernel, uint32_t crc,
                             std::span<const uint8_t> bytes) noexcept;

#if defined(__x86_64__)
bool ogg_crc_pclmul_supported() noexcept;
uint32_t ogg_crc_update_pclmul(uint32_t crc, std::span<const uint8_t> bytes) noexcept;
#endif

#if defined(__aarch64__)
bool ogg_crc_pmull_supported() noexcept;
uint32_t ogg_crc_update_pmull(uint32_t crc, std::span<const uint8_t> bytes) noexcept;
#endif

}  // namespace tagsmith::engine
