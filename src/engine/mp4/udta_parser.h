// moov/udta/meta/ilst: finding the tag inside the user data box.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/mp4/box_budget.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/tag_location.h"

namespace tagsmith::engine::mp4 {

struct UdtaContents {
  TagLocation location;
  // The ilst of the first meta that has one; its bytes lie inside the udta
  // box that was parsed.
  std::optional<Box> ilst;
};

// Where the tag of a udta box (at `depth`) sits: the ilst of its first meta
// box that has one, or the meta a new ilst would go into. A damaged udta or
// meta fails.
Result<UdtaContents> parse_udta(const Box& udta, uint32_t depth, BoxBudget& budget);

}  // namespace tagsmith::engine::mp4
