// Whether a splice would only write back the bytes already there: a save
// leaves such splices out of its plan (ContainerLayout::plan_save), so that
// a save that changes nothing writes nothing.
#pragma once

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Compares the splice's bytes with the source's in chunks of 64 KiB; false
// at once when their lengths differ.
Result<bool> rewrites_same_bytes(ByteStream& source, const Splice& splice);

}  // namespace tagsmith::engine
