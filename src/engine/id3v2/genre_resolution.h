// Reading TCON values: numeric references into the ID3v1 genre list, the
// ID3v2.3 "(n)" reference form, and the RX (remix) and CR (cover) codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::engine::id3v2 {

// The genres of one TCON value, resolved: each leading parenthesised
// reference ("(17)", "(RX)") counts as a genre of its own, followed by the
// text after the references ("(17)(18)Eurodisco" gives Rock, Techno,
// Eurodisco); "((" starts text with a literal "(". Parentheses around
// anything but a number or RX/CR are text.
std::vector<std::string> resolve_genres(std::string_view value);

// One genre: up to three ASCII digits, after an optional "+", for a number
// below 192 give that genre's name; "RX" gives "Remix" and "CR" "Cover";
// anything else is kept as it is.
std::string resolve_genre(std::string_view genre);

}  // namespace tagsmith::engine::id3v2
