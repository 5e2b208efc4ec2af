// The headers at the start of a Monkey's Audio stream. Version 3980 and later
// store a descriptor (the sizes of every part of the file) and then the
// header; older versions store one header right after the version number.
#pragma once

#include <cstdint>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

struct MacHeader {
  uint16_t version = 0;  // 3990 for 3.99
  uint16_t compression_level = 0;
  uint16_t format_flags = 0;
  uint16_t channels = 0;
  uint16_t bits_per_sample = 0;
  uint32_t sample_rate = 0;
  uint32_t blocks_per_frame = 0;
  uint32_t final_frame_blocks = 0;
  uint32_t total_frames = 0;
  // Where the compressed frames begin: after the headers, the seek table and
  // the stored WAV header.
  uint64_t audio_start = 0;
};

// Reads and checks the headers of the stream that starts at `start` with
// "MAC ". Fails when they are damaged, truncated or describe audio that
// cannot exist; `data_size` is the size of the whole source.
Result<MacHeader> read_mac_header(ByteStream& stream, uint64_t start, uint64_t data_size);

}  // namespace tagsmith::engine
