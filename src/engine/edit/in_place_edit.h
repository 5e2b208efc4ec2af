// The executor behind apply_plan_in_place: carries out one checked edit plan
// on a stream, step by step, and keeps what it needs to undo the steps made
// when a later one fails.
//
// The order of the steps: the old bytes of the replaced ranges are read (the
// part below the new length, which later steps may overwrite); a growing
// stream reserves its new length; the kept runs move, each in chunks of a
// bounded buffer (runs moving towards the end first, the last one first, then
// those moving towards the start, the first one first, so that no run
// overwrites one that has not moved yet); the new bytes are written from the
// last splice to the first, each splice from its end to its start (see
// kSpliceHead); a shrinking stream is cut last.
//
// A plan that moves nothing (plan_moves_kept_bytes) writes only the new
// bytes, in that order, so that a save cut short between two writes (a
// killed process) leaves the containers parsable: they keep a size in front
// of what it measures, and each size is written after everything it
// measures, those near the start of the file last. In MP4 (where moov's
// damage makes the audio unplayable) the ilst region (the ilst, its items
// and the free box that takes up the rest) is written first, its header
// last; then, where they change, the sizes of meta and udta; moov's size
// last of all: until then the old sizes stand over content that fills the
// old space. In WAV and AIFF the form's size at byte 4 goes after the ID3
// chunk. A plan that moves kept bytes leaves the file inconsistent while
// they move: only the undo (below) or a replacement file keeps it whole.
//
// Undoing goes backwards: the chunk being written goes back to its source, the
// runs move back in the reverse order, the saved old bytes are written again,
// and a stream that was extended is cut to its old length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/block_pool.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// A splice's bytes up to a page long are written in one call. Of a longer
// splice, the first kSpliceHead bytes (enough for a chunk, block or box
// header with its size: an MP4 box with a 64-bit size has 16) are written on
// their own, after the rest: a long write can be cut short between two of
// its pages (by a kill), and then leaves the splice's header as it was, not
// a new size in front of old content.
inline constexpr size_t kOneWriteSplice = 4096;
inline constexpr size_t kSpliceHead = 16;

class InPlaceEdit {
 public:
  // `plan` has passed check_plan and outlives the edit.
  InPlaceEdit(ByteStream& stream, const EditPlan& plan, size_t move_chunk);

  // Applies the plan; on failure undoes what was done and returns the error
  // of the failed step.
  Result<void> run();

 private:
  // `length` bytes that go from `from` to `to`.
  struct Move {
    uint64_t from = 0;
    uint64_t to = 0;
    uint64_t length = 0;
  };
  // The old bytes of a replaced range, kept for undoing. Memory of the
  // block pool, not zero-filled (a read fills it at once), like the buffer
  // of the moves: a large edit after another faults no fresh pages in.
  struct Saved {
    uint64_t offset = 0;
    FillableBytes bytes;
  };

  Result<void> apply();
  Result<void> save_replaced();
  Result<void> write_splices();
  // Moves m in chunks, counting the bytes moved in `done` and keeping the
  // chunk being written in `writing` until its write has succeeded.
  Result<void> transfer(const Move& m, uint64_t& done, std::optional<Move>& writing);
  // Puts the old content back, as far as the steps made allow; stops at the
  // first step of its own that fails.
  Result<void> undo();
  Result<void> restore_chunk(const Move& chunk);

  ByteStream& stream_;
  const EditPlan& plan_;
  const uint64_t old_size_;
  const uint64_t new_size_;
  std::vector<Move> moves_;        // the runs that move, in the order they move
  std::vector<uint64_t> targets_;  // each splice's new offset
  std::vector<Saved> saved_;
  FillableBytes buffer_{0};
  size_t write_chunk_ = 1;  // the most bytes one write of a splice's bytes passes on

  // How far the edit got.
  bool reserved_ = false;  // a reservation was attempted: the stream may be longer
  bool written_ = false;   // a write was attempted
  size_t moves_done_ = 0;
  uint64_t moved_ = 0;           // bytes of moves_[moves_done_] moved so far
  std::optional<Move> writing_;  // a chunk read whose write did not succeed
};

}  // namespace tagsmith::engine
