// The generic items of one frame, as the tag's generic view reads them.
#pragma once

#include "engine/generic/generic_tag.h"
#include "engine/id3v2/id3v2_frame.h"

namespace tagsmith::engine::id3v2 {

// Adds the items of the frame (and its picture, with_pictures) to the tag;
// nothing for a frame that is not decoded.
void add_frame_items(GenericTag& tag, const Frame& frame, bool with_pictures);

}  // namespace tagsmith::engine::id3v2
