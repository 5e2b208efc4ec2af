// Random contents and edit plans for the edit tests, drawn from a seeded
// generator, and the plain result every way of applying a plan must give.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/edit/edit_plan.h"

namespace tagsmith::engine::testing {

inline std::vector<uint8_t> random_bytes(std::mt19937_64& rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(rng());
  return bytes;
}

// A splice of `new_length` bytes of 0xAB over [offset, offset + length).
inline Splice splice(uint64_t offset, uint64_t length, size_t new_length) {
  return {{offset, length}, std::vector<uint8_t>(new_length, 0xAB)};
}

// The plan applied by erasing and inserting in a copy, from the last splice
// to the first: no arithmetic shared with the engine.
inline std::vector<uint8_t> reference_result(std::vector<uint8_t> content, const EditPlan& plan) {
  for (auto splice = plan.splices.rbegin(); splice != plan.splices.rend(); ++splice) {
    const auto at = content.begin() + static_cast<ptrdiff_t>(splice->range.offset);
    content.erase(at, at + static_cast<ptrdiff_t>(splice->range.length));
    content.insert(content.begin() + static_cast<ptrdiff_t>(splice->range.offset),
                   splice->bytes.begin(), splice->bytes.end());
  }
  return content;
}

struct RandomEdit {
  std::vector<uint8_t> content;
  EditPlan plan;
};

// Content of 0 to 5000 bytes and a valid plan of 0 to 40 splices: insertions
// (at the start and at the end among them), deletions, and replacements by
// fewer, as many or more bytes, small and large against the content.
inline RandomEdit random_edit(std::mt19937_64& rng) {
  const auto uniform = [&rng](uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(rng);
  };
  const auto chance = [&](unsigned percent) { return uniform(0, 99) < percent; };
  const auto new_length = [&](uint64_t low) { return low + uniform(1, chance(10) ? 3000 : 300); };

  const uint64_t roll = uniform(0, 99);
  const uint64_t size = roll < 4 ? 0 : roll < 35 ? uniform(1, 64) : uniform(65, 5000);
  RandomEdit edit{random_bytes(rng, size), EditPlan{size, {}}};

  const uint64_t count_roll = uniform(0, 99);
  const uint64_t count = count_roll < 5    ? 0
                         : count_roll < 60 ? uniform(1, 3)
                         : count_roll < 90 ? uniform(4, 12)
                                           : uniform(13, 40);
  enum Kind { Insert, Delete, Same, Grow, Shrink };
  uint64_t position = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t remaining = size - position;
    const bool at_start = i == 0 && chance(25);
    uint64_t offset = position + (at_start ? 0 : uniform(0, remaining * 2 / (count - i + 1)));
    offset = std::min(offset, size);
    Kind kind = offset == size ? Insert : static_cast<Kind>(uniform(Insert, Shrink));
    // An insertion cannot follow another splice directly: that is one splice.
    if (kind == Insert && i > 0 && offset == position) {
      if (offset == size) break;
      ++offset;
    }
    uint64_t length = 0;
    if (kind != Insert)
      length = uniform(1, std::min<uint64_t>(size - offset, chance(60) ? 32 : 2000));
    uint64_t bytes = 0;
    switch (kind) {
      case Insert: bytes = new_length(0); break;
      case Delete: bytes = 0; break;
      case Same: bytes = length; break;
      case Grow: bytes = new_length(length); break;
      case Shrink: bytes = uniform(0, length - 1); break;
    }
    edit.plan.splices.push_back({{offset, length}, random_bytes(rng, bytes)});
    position = offset + length;
  }
  const bool ends_free = edit.plan.splices.empty() || position < size;
  if (ends_free && chance(15)) {
    edit.plan.splices.push_back({{size, 0}, random_bytes(rng, new_length(0))});
  }
  return edit;
}

// A chunk size for moving: from one byte (every chunk overlaps its target)
// to more than any content here.
inline size_t random_chunk(std::mt19937_64& rng) {
  static constexpr size_t kChunks[] = {1, 2, 3, 16, 61, 256, 4096, size_t{1} << 20};
  return kChunks[std::uniform_int_distribution<size_t>(0, std::size(kChunks) - 1)(rng)];
}

}  // namespace tagsmith::engine::testing
