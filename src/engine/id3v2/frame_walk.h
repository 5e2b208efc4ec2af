// Finding the frames of a tag: the frame headers are walked and each body
// located, without looking into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/read_options.h"

namespace tagsmith::engine::id3v2 {

// A frame as the walk finds it; `id` views the walked bytes.
struct FrameSlot {
  std::string_view id;
  uint16_t flags = 0;  // 0 in ID3v2.2, which has no frame flags
  size_t body_offset = 0;
  size_t body_size = 0;
};

// More frames than any real tag holds; the walk stops there.
inline constexpr size_t kMaxFrames = size_t{1} << 14;

// Walks the frames of `area` (the tag body after any extended header) up to
// the padding or the end. A frame whose ID is not three (ID3v2.2) or four
// capital letters and digits is left out, and the walk goes on behind it when
// its size ends it at the next frame, the padding or the end, and stops
// otherwise; a size that runs past the area ends the walk with the frames
// found before it; empty frames are left out. In strict mode each of these
// fails instead.
Result<std::vector<FrameSlot>> walk_frames(std::span<const uint8_t> area, uint8_t major,
                                           ParsingMode mode);

}  // namespace tagsmith::engine::id3v2
