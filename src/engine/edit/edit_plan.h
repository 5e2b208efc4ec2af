// What a save changes in a file, worked out completely before the first byte
// is written: the new content as the old content with some byte ranges
// replaced. Applying a plan (edit/apply_plan.h) in place moves the unchanged
// ranges with a bounded buffer; applying it to a copy builds the new content
// in one allocation; applying it to a new stream writes the new content from
// its start to its end. All three give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/io/byte_range.h"

namespace tagsmith::engine {

// Replaces the old bytes of `range` by `bytes`. An empty range inserts the
// bytes before `range.offset`; empty bytes delete the range.
struct Splice {
  ByteRange range;
  std::vector<uint8_t> bytes;
};

struct EditPlan {
  // The length of the content the plan was made for.
  uint64_t source_size = 0;
  // Sorted by offset; no two ranges overlap, and every range lies within
  // [0, source_size]. Two insertions at one offset are one splice.
  std::vector<Splice> splices;

  // The length of the content once the plan is applied.
  uint64_t result_size() const noexcept {
    uint64_t size = source_size;
    for (const Splice& splice : splices) size = size - splice.range.length + splice.bytes.size();
    return size;
  }
  // A plan that changes nothing.
  bool empty() const noexcept { return splices.empty(); }
};

}  // namespace tagsmith::engine
