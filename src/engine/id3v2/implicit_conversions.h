// Reading ID3v2.2 and ID3v2.3 frames as their ID3v2.4 counterparts.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/id3v2/id3v2_frame.h"

namespace tagsmith::engine::id3v2 {

// Sets the ID every frame of a tag of this major version is read as: ID3v2.2
// IDs become their ID3v2.3 counterparts, and ID3v2.3 frames that ID3v2.4
// replaced become the new ones (TORY -> TDOR, IPLS -> TIPL, TYER -> TDRC).
// The first TYER also takes in the first TDAT (day and month, DDMM) and
// TIME (hours and minutes, HHMM) when they hold four digits, so 2004, 0305
// and 1412 give the date 2004-05-03T14:12; the TDAT and TIME frames it took
// in are marked as merged.
void apply_implicit_conversions(std::vector<Frame>& frames, uint8_t major);

}  // namespace tagsmith::engine::id3v2
