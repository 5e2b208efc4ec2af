// Carrying out an edit plan (edit/edit_plan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Checks that the splices are sorted, disjoint and within the source.
Result<void> check_plan(const EditPlan& plan);

// The most bytes apply_plan_in_place moves at a time. Shifting a whole 60 MB
// file through pread and pwrite is quickest with chunks of 1 to 4 MiB (smaller
// ones cost more system calls; 8 MiB is slower again), and then takes well
// under the time of copying the file once.
inline constexpr size_t kMoveChunk = size_t{1} << 20;

// Applies the plan to the stream, which holds the content the plan was made
// for (a stream of another length is refused before anything is written), in
// place and with bounded memory: the new length is reserved before any byte
// moves, the unchanged ranges are moved (each byte read and written once) in
// chunks of at most `move_chunk` bytes, the new bytes are written from the last
// splice to the first (so that size fields near the start are written last),
// and a shrinking file is cut last. A plan without splices writes nothing; a
// plan that moves nothing writes only the new bytes. Memory: the chunk and the
// old bytes of the replaced ranges, kept for undoing. When a step fails, what
// was done is undone (a failed reservation too: the stream is cut back to its
// old length), so that the stream holds its old content again, byte for byte,
// unless the undoing fails too; the error of the failed step is returned.
Result<void> apply_plan_in_place(ByteStream& stream, const EditPlan& plan,
                                 size_t move_chunk = kMoveChunk);

// The new content, built in one allocation of exactly its size from the source
// and the splices.
Result<std::vector<uint8_t>> apply_plan_to_bytes(std::span<const uint8_t> source,
                                                 const EditPlan& plan);

}  // namespace tagsmith::engine
