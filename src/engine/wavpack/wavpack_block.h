// The 32-byte header of a WavPack block: "wvpk", the block size (bytes after
// these first 8), the stream version, the high bytes of the 40-bit sample
// counts, total samples, block index, block samples, flags and CRC, all
// little-endian.
#pragma once

#include <cstdint>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

struct WavPackBlockHeader {
  static constexpr uint64_t kSize = 32;

  uint32_t block_size = 0;  // ckSize: the block's bytes after its first 8
  uint16_t version = 0;
  uint8_t block_index_high = 0;
  uint8_t total_samples_high = 0;
  uint32_t total_samples = 0;  // 0xFFFFFFFF when unknown
  uint32_t block_index = 0;
  uint32_t block_samples = 0;
  uint32_t flags = 0;
  uint32_t crc = 0;

  uint64_t end_offset(uint64_t start) const noexcept { return start + 8 + block_size; }
};

// Reads and checks the block header at `start`: the signature, a known
// version, and a block that holds its header and fits in the data.
Result<WavPackBlockHeader> read_wavpack_block_header(ByteStream& stream, uint64_t start,
                                                     uint64_t data_size);

}  // namespace tagsmith::engine
