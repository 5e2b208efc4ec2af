// trkn and disk: a position in a set stored as a pair of 16-bit numbers, two
// reserved bytes, then the number and the total (trkn adds two more reserved
// bytes). Zero means the part is not set. This is the one rule for both
// directions: the generic view reads the pair as a number key and a total
// key, and edits write those keys back into the pair.
//
// A part must be a decimal number from 1 to 65535. A larger number cannot be
// stored: the save fails rather than clamp, wrap or drop it, so the pair
// never holds a number other than the one given. 0 is "not set" in the pair
// itself and leaves the part unset; other text is not a number and is not
// stored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generic/item_key.h"
#include "engine/mp4/fourcc.h"

namespace tagsmith::engine::mp4 {

enum class PairPart { Number, Total };

struct NumberPair {
  uint16_t number = 0;
  uint16_t total = 0;

  uint16_t get(PairPart part) const noexcept { return part == PairPart::Number ? number : total; }
  void set(PairPart part, uint16_t value) noexcept {
    (part == PairPart::Number ? number : total) = value;
  }
  bool is_unset() const noexcept { return number == 0 && total == 0; }
};

// The generic keys of a pair atom: trkn gives the track number and total,
// disk the disc number and total. Nothing for other atoms.
struct PairKeys {
  ItemKey number;
  ItemKey total;
};
std::optional<PairKeys> pair_keys(const FourCC& type) noexcept;
// The pair atom and the part that hold a generic key, if any.
struct PairSlot {
  FourCC type;
  PairPart part;
};
std::optional<PairSlot> pair_slot(ItemKey key) noexcept;

// The pair in a data atom's payload; parts that the payload is too short to
// hold read as zero.
NumberPair read_number_pair(std::span<const uint8_t> payload) noexcept;
// The generic text of a part, nothing when it is not set.
std::optional<std::string> pair_part_text(uint16_t value);

// The payload of a new data atom of `type` holding the pair.
std::vector<uint8_t> number_pair_payload(const FourCC& type, NumberPair pair);
// Writes one part into an existing payload; false when it is too short.
bool write_pair_part(std::span<uint8_t> payload, PairPart part, uint16_t value) noexcept;

// The value of a generic text for a part: an optional "+" and ASCII digits,
// from 1 to 65535; nothing for anything else (see above).
std::optional<uint16_t> pair_part_from_text(std::string_view text) noexcept;
// Whether a generic text is such a number above 65535, which the pair
// cannot hold.
bool pair_part_too_large(std::string_view text) noexcept;
// What a save that refuses such a part says: "the track number 70000 is too
// large for an MP4 trkn atom (at most 65535)".
std::string pair_part_too_large_message(PairSlot slot, std::string_view text);

}  // namespace tagsmith::engine::mp4
