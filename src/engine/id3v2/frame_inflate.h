// Inflating zlib-compressed frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/error.h"

namespace tagsmith::engine::id3v2 {

// Inflates one zlib stream. The output grows in bounded steps and never passes
// `limit` bytes (the "abnormally large amount of data" error instead);
// `expected_size`, the size the frame declares, only sizes the first step.
// Bytes after the end of the stream are ignored.
Result<std::vector<uint8_t>> inflate_frame(std::span<const uint8_t> compressed,
                                           size_t expected_size, size_t limit);

}  // namespace tagsmith::engine::id3v2
