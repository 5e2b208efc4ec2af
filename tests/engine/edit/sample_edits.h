// Edits of the shapes the container writers make, over 3000 bytes of content
// (unless told otherwise): a tag at the start that grows, shrinks or keeps its size, a
// trailing tag removed or added, a chunk rewritten with its size field.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "edit/random_edit.h"
#include "engine/edit/edit_plan.h"

namespace tagsmith::engine::testing {

struct SampleEdit {
  std::string name;
  std::vector<uint8_t> content;
  EditPlan plan;
  size_t chunk;  // the move chunk, small enough that runs take several
};

inline std::vector<SampleEdit> sample_edits() {
  std::mt19937_64 rng(3000);
  const std::vector<uint8_t> content = random_bytes(rng, 3000);
  const auto bytes = [&rng](size_t n) { return random_bytes(rng, n); };
  const auto edit = [&](std::string name, std::vector<Splice> splices, size_t chunk = 256,
                        size_t length = 3000) {
    std::vector<uint8_t> start(content.begin(), content.begin() + static_cast<ptrdiff_t>(length));
    return SampleEdit{std::move(name), std::move(start), EditPlan{length, std::move(splices)},
                      chunk};
  };
  return {
      edit("tag at the start grows", {{{0, 100}, bytes(400)}}),
      edit("tag at the start shrinks", {{{0, 400}, bytes(100)}}),
      edit("tag at the start keeps its size", {{{0, 100}, bytes(100)}}),
      edit("tag inserted at the start", {{{0, 0}, bytes(500)}}),
      edit("trailing tag removed", {{{2800, 200}, {}}}),
      edit("trailing tag appended", {{{3000, 0}, bytes(300)}}),
      edit("chunk grows, with its size field and the container's",
           {{{4, 4}, bytes(4)}, {{40, 4}, bytes(4)}, {{44, 100}, bytes(700)}}, 61),
      edit("tag shrinks at the start, one grows at the end",
           {{{0, 900}, bytes(10)}, {{2500, 500}, bytes(1300)}}, 128),
      edit("one byte at a time over 100 bytes", {{{10, 3}, bytes(5)}, {{60, 7}, bytes(1)}}, 1, 100),
      edit("everything deleted", {{{0, 3000}, {}}}),
      SampleEdit{"empty content gains bytes", {}, EditPlan{0, {{{0, 0}, bytes(50)}}}, 256},
  };
}

}  // namespace tagsmith::engine::testing
