// A rewritten stretch of a file described as the old bytes it keeps, in
// their order, and new bytes between them; turned into the splices of an
// edit plan that replace only what differs from the old stretch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_range.h"

namespace tagsmith::engine {

class RegionBuilder {
 public:
  // The old stretch that the pieces describe, from start to end.
  explicit RegionBuilder(ByteRange region) : region_(region), position_(region.offset) {}

  // Old bytes kept. Ranges must come in increasing order and lie within the
  // region; the old bytes between two kept ranges are dropped.
  void keep(ByteRange range);
  // New bytes after what was added before.
  void add(std::vector<uint8_t> bytes);

  // The splices, in order: each replaces a run of dropped old bytes (possibly
  // none) with the new bytes that take its place.
  std::vector<Splice> take() &&;

 private:
  void open();

  ByteRange region_;
  uint64_t position_;
  std::vector<Splice> splices_;
  bool open_ = false;
};

}  // namespace tagsmith::engine
