/*
 * Directs a checksum update to one of the kernels. The processor is probed once, and the list of
 * usable kernels starts with the table version, so it is never empty. Updates of at least one
 * folding stride go to the last kernel in that list, and shorter ones go straight to the table
 * version.
 */
#include "engine/ogg/ogg_crc.h"

#include <array>

#include "engine/ogg/ogg_crc_fold.h"
#include "engine/ogg/ogg_crc_kernels.h"
#include "engine/ogg/ogg_crc_table.h"

namespace tagsmith::engine {
namespace {

using CrcFunction = uint32_t (*)(uint32_t, std::span<const uint8_t>) noexcept;

CrcFunction function_of(OggCrcKernel kernel) noexcept {
  switch (kernel) {
#if defined(__x86_64__)
    case OggCrcKernel::Pclmul: return ogg_crc_update_pclmul;
#endif
#if defined(__aarch64__)
    case OggCrcKernel::Pmull: return ogg_crc_update_pmull;
#endif
    // Takes Table itself and also a kernel of another architecture, such as Pmull on x86-64.
    default: return ogg_crc_update_table;
  }
}

struct KernelList {
  std::array<OggCrcKernel, 3> kernels{OggCrcKernel::Table};
  size_t count = 1;

  // The bound is not checked, so the array must have room for each kernel that detect_kernels can
  // add.
  void add(OggCrcKernel kernel) noexcept { kernels[count++] = kernel; }
};

KernelList detect_kernels() noexcept {
  KernelList list;
#if defined(__x86_64__)
  if (ogg_crc_pclmul_supported()) list.add(OggCrcKernel::Pclmul);
#endif
#if defined(__aarch64__)
  if (ogg_crc_pmull_supported()) list.add(OggCrcKernel::Pmull);
#endif
  return list;
}

}  // namespace

std::span<const OggCrcKernel> available_ogg_crc_kernels() noexcept {
  static const KernelList list = detect_kernels();
  // The span points into the static list, so it stays valid after the return.
  return std::span(list.kernels).first(list.count);
}

std::string_view ogg_crc_kernel_name(OggCrcKernel kernel) noexcept {
  switch (kernel) {
    case OggCrcKernel::Table: return "table";
    case OggCrcKernel::Pclmul: return "pclmul";
    case OggCrcKernel::Pmull: return "pmull";
  }
  return "unknown";
}

uint32_t ogg_crc_update_with(OggCrcKernel kernel, uint32_t crc,
                             std::span<const uint8_t> bytes) noexcept {
  return function_of(kernel)(crc, bytes);
}

uint32_t ogg_crc_update(uint32_t crc, std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() < ogg_crc_fold::kMinimumSize) return ogg_crc_update_table(crc, bytes);
  // Looked up on the first long input; later calls reuse the pointer.
  static const CrcFunction fastest = function_of(available_ogg_crc_kernels().back());
  return fastest(crc, bytes);
}

}  // namespace tagsmith::engine
