// How the values of generic keys sit in frame values, one rule for reading
// and writing each: the number/total pair of TRCK and TPOS, and the genres of
// TCON. The key table (id3v2_keys.h) says which frame holds a key; these say
// what its text looks like there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generic/position_text.h"

namespace tagsmith::engine {

// Reading a position frame: "3/12" (or the two values "3" and "12", as
// ID3v2.4 separates them with NUL) gives a number and a total, each without
// surrounding white space; "3" a number alone; "/12" an empty number and the
// total. Values after the second are not looked at.
PositionText position_of_values(const std::vector<std::string>& values);

// Writing a position frame: its one value, "3/12", "3" or "/12" (an empty
// number counts as absent); nothing when neither part is left, and then the
// frame goes.
std::optional<std::string> position_frame_value(const std::optional<std::string>& number,
                                                const std::optional<std::string>& total);

// Reading a TCON value: its genres, with numeric references into the ID3v1
// list, "(n)" references and RX/CR resolved (genre_resolution.h).
std::vector<std::string> genres_of_value(std::string_view value);

// Writing a genre: the TCON value is the text as given, never translated to
// a numeric code, so a genre written as "17" reads back as that number's
// name ("Rock").
std::string genre_frame_value(std::string_view genre);

}  // namespace tagsmith::engine
