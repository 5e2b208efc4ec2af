// Writing a plan's new content out to another stream, start to end, instead
// of changing the source in place.
#pragma once

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Writes the whole new content into `out` (an empty stream) sequentially: the
// kept runs of `source` in chunks of at most kMoveChunk bytes, the new bytes
// between them. `source` holds the content the plan was made for; one that is
// shorter than plan.source_size, also because it shrank during the copy, fails
// the write ("failed to fill whole buffer"). Memory: one chunk.
Result<void> apply_plan_to_stream(ByteStream& source, const EditPlan& plan, ByteStream& out);

// Whether applying the plan in place would move any byte it keeps: a kept run
// lands at another offset when a splice before it changes the length. A plan
// whose length changes only at its end (a trailing tag growing or shrinking)
// moves nothing.
bool plan_moves_kept_bytes(const EditPlan& plan);

}  // namespace tagsmith::engine
