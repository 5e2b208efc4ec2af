// Musepack SV8: "MPCK" and then packets of a two-letter key, a size that
// counts the whole packet (key and size field included) in 7-bit groups
// with the high bit set on every byte but the last, and a payload. The
// stream header packet "SH" must come before the first audio packet "AP".
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/io/byte_stream.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

struct Sv8StreamHeader {
  uint8_t stream_version = 0;
  uint64_t sample_count = 0;  // 0 when unknown
  uint64_t beginning_silence = 0;
  uint32_t sample_rate = 0;
  uint8_t max_used_bands = 0;
  uint8_t channels = 0;
  bool mid_side = false;
  uint8_t block_frames_log4 = 0;  // audio packets hold 4^n frames
};

struct Sv8Stream {
  Sv8StreamHeader header;
  uint64_t audio_start = 0;  // the first "AP" (or "SE") packet
};

// Parses the payload of an "SH" packet: its CRC-32 (checked unless parsing
// is relaxed), version 8, the sample counts, a known sample rate and at most
// two channels.
Result<Sv8StreamHeader> parse_sv8_stream_header(std::span<const uint8_t> payload, ParsingMode mode);

// Walks the packets from the "MPCK" at `start` up to the first audio or
// stream-end packet, without reading either.
Result<Sv8Stream> read_sv8_stream(ByteStream& stream, uint64_t start, uint64_t data_size,
                                  ParsingMode mode);

// Walks the packets from the first audio packet at `audio_start` and fails
// unless they end exactly at `audio_end` (where the trailing tags begin)
// with a stream-end packet "SE": a packet whose size cannot hold its own
// header, or that runs past `audio_end`, leaves unclear where the audio ends.
// (Chained streams follow one another within that walk.)
Result<void> check_sv8_packets_end_at(ByteStream& stream, uint64_t audio_start, uint64_t audio_end);

}  // namespace tagsmith::engine
