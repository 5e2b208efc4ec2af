// Walking the items of an APE tag: value size, flags, NUL-terminated key,
// value; `count` items, as the footer says.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ape/ape_model.h"
#include "engine/error.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

// A key of 2 to 255 printable ASCII characters (0x20 to 0x7E).
bool is_valid_ape_key(std::string_view key) noexcept;

// Parses up to `count` items from the bytes between the header (or the
// start of the tag) and the footer. Damage fails the walk in strict mode.
// Otherwise an item with a bad key is skipped when its size lets the walk go
// on, and damage that leaves no way to find the next item (no NUL after the
// key, a value past the end, fewer items than counted) ends the walk with the
// items read so far.
Result<std::vector<ApeItem>> parse_ape_items(std::span<const uint8_t> bytes, uint32_t count,
                                             ApeVersion version, ParsingMode mode);

}  // namespace tagsmith::engine
