// How tag texts become record values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generic/generic_tag.h"

namespace tagsmith {

// The year of a date text: after leading white space, exactly four ASCII
// digits at the start (anything after them is ignored).
std::optional<uint32_t> year_from_text(std::string_view text) noexcept;

// A track or disc number: an optional "+" and one or more ASCII digits, no
// more than 4294967295, nothing else (no trimming).
std::optional<uint32_t> number_from_text(std::string_view text) noexcept;

// The artist-list rule: every item of the key contributes its text split at
// each comma, each piece trimmed of white space (empty pieces kept).
std::vector<std::string> split_text_values(const std::vector<engine::TagItem>& items,
                                           engine::ItemKey key);

}  // namespace tagsmith
