// The "number/total" form of a position in a set: ID3v2's TRCK and TPOS,
// APE's "Track" and "Disc", and the Vorbis TRACKNUMBER and DISCNUMBER fields
// that some taggers write as "2/8". The one rule for both directions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagsmith::engine {

struct PositionText {
  std::string number;                // empty in "/12"
  std::optional<std::string> total;  // absent without a "/"
  bool operator==(const PositionText&) const = default;
};

enum class PositionTrim {
  WhiteSpace,  // white space around each part is removed
  None,        // the parts are kept as stored
};

// Splits at the first "/": the part before is the number, the part after it
// the total; a text without "/" is a number alone.
PositionText split_position_text(std::string_view text, PositionTrim trim);

// The stored form of a number and a total: "3/12", "3", or "/12"; nothing
// when neither is present.
std::optional<std::string> join_position_text(const std::optional<std::string>& number,
                                              const std::optional<std::string>& total);

}  // namespace tagsmith::engine
