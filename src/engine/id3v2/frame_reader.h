// Turning the walked frames of a tag into the frames of the model: flags,
// content and fields of each, with the damage policy of the parsing mode.
#pragma once

#include <vector>

#include "engine/error.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/shared_bytes.h"
#include "engine/read_options.h"

namespace tagsmith::engine::id3v2 {

// Reads the frames of `area`, the tag body after any extended header. In
// strict mode a frame that cannot be decoded fails the tag; otherwise it is
// kept with its raw bytes and marked damaged, and gives no generic value.
Result<std::vector<Frame>> read_frames(const SharedBytes& area, const Id3v2Header& header,
                                       const ReadOptions& options);

}  // namespace tagsmith::engine::id3v2
