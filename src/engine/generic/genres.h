// The ID3v1 genre list, used wherever a tag stores a genre as a number.
#pragma once

#include <optional>
#include <string_view>

namespace tagsmith::engine {

inline constexpr size_t kGenreCount = 192;

// The name of genre number n (0 to 191); nullopt past the list.
std::optional<std::string_view> genre_name(size_t n) noexcept;

}  // namespace tagsmith::engine
