// The 28-byte header of a Musepack SV7 stream: "MP+", the stream version
// byte (major version 7 in the low four bits), the frame count and the
// packed stream flags, all little-endian.
#pragma once

#include <cstdint>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

struct Sv7Header {
  static constexpr uint64_t kSize = 28;

  uint8_t stream_version = 0;  // 0x07 or 0x17
  uint32_t frame_count = 0;
  uint32_t sample_rate = 0;
  uint8_t max_band = 0;
};

// Reads and checks the header at `start`; `data_size` is the size of the
// whole source.
Result<Sv7Header> read_sv7_header(ByteStream& stream, uint64_t start, uint64_t data_size);

}  // namespace tagsmith::engine
