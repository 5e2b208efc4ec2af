// The item atoms of an ilst box, in atom order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mp4/box_budget.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/ilst_item.h"
#include "engine/read_options.h"

namespace tagsmith::engine::mp4 {

// Parses the children of `ilst` (at `depth`). A damaged item fails the parse
// in strict mode; otherwise it is kept as an item that is not intact. An
// item whose own size cannot be trusted ends the walk: the rest of the ilst
// is kept as one damaged item, since no later item can be found.
Result<std::vector<IlstItem>> parse_ilst(const Box& ilst, uint32_t depth, ParsingMode mode,
                                         BoxBudget& budget);

// One item atom of an ilst (at `depth`), as parse_ilst reads each of them.
Result<IlstItem> parse_ilst_item(const Box& atom, uint32_t depth, ParsingMode mode,
                                 BoxBudget& budget);

}  // namespace tagsmith::engine::mp4
