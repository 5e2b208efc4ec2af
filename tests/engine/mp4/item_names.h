// The names of the item atoms the tests build and look for. "\xA9" stands
// apart from the letters after it, which would otherwise join its escape.
#pragma once

#include <string_view>

namespace tagsmith::engine::mp4::testing {

inline constexpr std::string_view kTitle =
    "\xA9"
    "nam";
inline constexpr std::string_view kArtist =
    "\xA9"
    "ART";
inline constexpr std::string_view kAlbum =
    "\xA9"
    "alb";
inline constexpr std::string_view kGenre =
    "\xA9"
    "gen";
inline constexpr std::string_view kComment =
    "\xA9"
    "cmt";

}  // namespace tagsmith::engine::mp4::testing
