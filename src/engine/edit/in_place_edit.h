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
// last splice to the first; a shrinking stream is cut last.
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
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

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
  // The old bytes of a replaced range, kept for undoing.
  struct Saved {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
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
  std::vector<uint8_t> buffer_;

  // How far the edit got.
  bool reserved_ = false;  // a reservation was attempted: the stream may be longer
  bool written_ = false;   // a write was attempted
  size_t moves_done_ = 0;
  uint64_t moved_ = 0;           // bytes of moves_[moves_done_] moved so far
  std::optional<Move> writing_;  // a chunk read whose write did not succeed
};

}  // namespace tagsmith::engine
