// The frames of one tag all view the tag's single buffer (engine/io/
// shared_bytes.h), so splitting a tag into frames copies nothing, and a frame
// stays valid on its own however it is moved or copied.
#pragma once

#include "engine/io/shared_bytes.h"

namespace tagsmith::engine::id3v2 {

using SharedBytes = engine::SharedBytes;

}  // namespace tagsmith::engine::id3v2
