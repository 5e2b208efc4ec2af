// The names of the item atoms the tests build and look for. "\xA9" stands
// apart from the letters after it, which would otherwise join its escape.
#pragma once

#include <string>
#include <string_view>

#include "engine/mp4/fourcc.h"
#include "engine/mp4/mp4_ilst.h"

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

// An item's name as stored: its atom type, or "----:mean:name" for a
// freeform item.
inline std::string stored_name(const IlstItem& item) {
  return item.is_freeform() && item.mean && item.name ? "----:" + *item.mean + ":" + *item.name
                                                      : std::string(fourcc_bytes(item.type()));
}

}  // namespace tagsmith::engine::mp4::testing
