// Reading from a ByteStream with the checks every parser needs: exact reads
// that fail with "failed to fill whole buffer", and allocations that are
// checked against the bytes the stream can still deliver.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Reads exactly dst.size() bytes or fails.
Result<void> read_exact(ByteStream& stream, std::span<uint8_t> dst);

// Seeks to `offset`, then reads exactly dst.size() bytes or fails.
Result<void> read_exact_at(ByteStream& stream, uint64_t offset, std::span<uint8_t> dst);

// Reads as many of dst.size() bytes as the stream has (stops only at the end);
// returns the number read.
Result<size_t> read_up_to(ByteStream& stream, std::span<uint8_t> dst);

// Reads exactly n bytes into a new vector. Fails with the size-mismatch error,
// without allocating, if fewer than n bytes remain before the end of the stream.
Result<std::vector<uint8_t>> read_vector(ByteStream& stream, uint64_t n);

// The number of bytes between the position and the end of the stream.
Result<uint64_t> remaining_bytes(ByteStream& stream);

}  // namespace tagsmith::engine
