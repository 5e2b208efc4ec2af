// Reading a stream's whole content back in small reads, as parsers do, so
// that a stale read-ahead window or size shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine::testing {

inline std::vector<uint8_t> read_back_in_small_reads(ByteStream& stream) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(stream.seek(0));
  std::array<uint8_t, 7> piece{};
  for (;;) {
    auto n = stream.read(piece);
    EXPECT_TRUE(n);
    if (!n || *n == 0) break;
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(*n));
  }
  return bytes;
}

}  // namespace tagsmith::engine::testing
