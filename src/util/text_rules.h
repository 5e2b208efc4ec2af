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

// The pieces of a text between the separators ", " (empty pieces kept; a
// text without one is its only piece).
std::vector<std::string> split_at_comma_space(std::string_view text);

}  // namespace tagsmith
