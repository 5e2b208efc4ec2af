// Carrying out an edit plan (edit/edit_plan.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Checks that the splices are sorted, disjoint and within the source.
Result<void> check_plan(const EditPlan& plan);

// Applies the plan to the stream, which holds the content the plan was made
// for, in place and with bounded memory: the new length is reserved before any
// byte moves, the unchanged ranges are moved (each byte read and written once),
// the new bytes are written from the last splice to the first, and a shrinking
// file is cut last. When a step fails, what was done is undone, so that the
// stream holds its old content again, byte for byte, unless the undoing fails
// too; the error of the failed step is returned.
Result<void> apply_plan_in_place(ByteStream& stream, const EditPlan& plan);

// The new content, built in one allocation from the source and the splices.
Result<std::vector<uint8_t>> apply_plan_to_bytes(std::span<const uint8_t> source,
                                                 const EditPlan& plan);

}  // namespace tagsmith::engine
