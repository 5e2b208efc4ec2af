// The optional extended header between the tag header and the first frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/error.h"

namespace tagsmith::engine::id3v2 {

// The length in bytes of the extended header at the start of `body` (the tag
// after its header, with tag-level unsynchronisation already undone), in the
// layout of the major version: ID3v2.3 gives a big-endian size of 6 or 10
// that leaves out the size field itself; ID3v2.4 a synchsafe size of the
// whole extended header, at least 6. Any other size, or one that runs past
// the body, is "Found an extended header with an invalid size".
Result<size_t> extended_header_length(std::span<const uint8_t> body, uint8_t major);

}  // namespace tagsmith::engine::id3v2
