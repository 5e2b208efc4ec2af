// moov/udta/meta/ilst: finding the tag inside the user data box.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/mp4/box_budget.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/ilst_item.h"
#include "engine/read_options.h"

namespace tagsmith::engine::mp4 {

struct IlstContents {
  TagLocation location;
  std::vector<IlstItem> items;
};

// The tag of a udta box (at `depth`): the ilst of its first meta box that has
// one. Nothing when there is no such ilst. A damaged udta or meta fails.
Result<std::optional<IlstContents>> parse_udta(const Box& udta, uint32_t depth, ParsingMode mode,
                                               BoxBudget& budget);

}  // namespace tagsmith::engine::mp4
