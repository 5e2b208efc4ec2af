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

// Writes the new content from its first byte to its last into `out`, which
// must be empty (a stream with bytes is refused before anything is written):
// its length is reserved first, so that a want of space shows before the
// copy; then each kept range is copied from `source` in chunks of at most
// `copy_chunk` bytes, the splices' bytes written between them. The source
// (the content the plan was made for) is only read. Fails when a read or a
// write fails, and when the source is not exactly plan.source_size bytes
// long, before the copy or at its end: a source that shrinks under the copy
// fails at the read that runs short, never giving a short result. What was
// written to `out` is then left for the caller to discard.
Result<void> apply_plan_to_stream(ByteStream& source, const EditPlan& plan, ByteStream& out,
                                  size_t copy_chunk = kMoveChunk);

// Whether applying the plan moves any byte it keeps to another offset: true
// when a splice that changes the length is followed by kept bytes. A plan
// whose splices all keep their lengths, or that changes the length only at
// the very end (with nothing kept behind it), moves nothing: in place, it
// writes only the splices' bytes.
bool plan_moves_kept_bytes(const EditPlan& plan) noexcept;

}  // namespace tagsmith::engine
