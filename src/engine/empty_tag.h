// A new tag of a format, holding nothing: what a clear stores in place of the
// primary tag, and what a write starts from when the file has none.
#pragma once

#include <memory>

#include "engine/native_tag.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {

// Null for the formats that are never created (ID3v1, RIFF INFO, AIFF text
// chunks, which are only ever kept as read) and for those whose write side is
// not built.
std::unique_ptr<NativeTag> make_empty_tag(TagFormat format);

}  // namespace tagsmith::engine
