// Which parts of a splice change the bytes already there: a save leaves out
// the splices that would only write back the bytes in place, and splits one
// that keeps its length into the parts that differ
// (ContainerLayout::plan_save), so that a save writes what it changes.
#pragma once

#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_range.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Bytes are compared in blocks of this many: a part that differs starts and
// ends on a block of the splice.
inline constexpr size_t kCompareBlock = 64;
// Two parts that differ with fewer same bytes than this between them are one
// part: a write of a few more bytes costs less than another system call (and
// another page dirtied).
inline constexpr size_t kJoinedGap = 4096;

// The ranges of a splice that keeps its length (relative to its start, in
// order) whose bytes differ from the source's, which is read in chunks of
// 64 KiB: none when it writes the same bytes. A splice that changes the
// length is one range over its new bytes.
Result<std::vector<ByteRange>> changed_parts(ByteStream& source, const Splice& splice);

}  // namespace tagsmith::engine
