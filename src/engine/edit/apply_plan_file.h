// Applying an edit plan from one open file into a new one (a replacement
// file): apply_plan_to_stream, with the kept ranges copied by the kernel.
#pragma once

#include <cstddef>

#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"

namespace tagsmith::engine {

// As apply_plan_to_stream(source, plan, out, copy_chunk), and with the same
// result and failures, but each kept range goes from file to file through
// copy_file_range: the data is not copied through this process (and a file
// system that shares extents shares them). Where the file systems cannot do
// that (another kernel, other file systems, a special file), the copy goes on
// through a buffer of at most `copy_chunk` bytes. `out`'s cached size is not
// kept up to date by the kernel's copies: nothing is to read it but the
// commit of its file.
Result<void> apply_plan_to_file(FileStream& source, const EditPlan& plan, FileStream& out,
                                size_t copy_chunk = kMoveChunk);

}  // namespace tagsmith::engine
