// Caps on the box tree, so that hostile sizes and nesting give an error
// instead of deep recursion, long loops or large allocations.
#pragma once

#include <cstdint>

#include "engine/error.h"

namespace tagsmith::engine::mp4 {

struct Limits {
  // A moov up to this size is read in one piece and parsed in memory; a
  // larger one is walked on the stream and only its small children loaded.
  uint64_t moov_in_memory = uint64_t{64} << 20;
  // Boxes below the file level: moov is at depth 1, a data atom at depth 6.
  uint32_t max_depth = 32;
  // Every box the reader looks at, at the top level and inside moov.
  uint32_t max_boxes = uint32_t{1} << 16;
};

class BoxBudget {
 public:
  explicit BoxBudget(const Limits& limits) noexcept : limits_(limits) {}

  // Counts one more box at `depth` (1 for top-level boxes).
  Result<void> admit(uint32_t depth);

  const Limits& limits() const noexcept { return limits_; }

 private:
  Limits limits_;
  uint32_t boxes_ = 0;
};

}  // namespace tagsmith::engine::mp4
