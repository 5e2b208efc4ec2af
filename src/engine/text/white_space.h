// Unicode White_Space handling on UTF-8 text.
#pragma once

#include <string_view>

namespace tagsmith::engine {

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text) noexcept;
std::string_view trim_leading_white_space(std::string_view text) noexcept;

}  // namespace tagsmith::engine
