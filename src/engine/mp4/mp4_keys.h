// The ilst key table: generic keys and atom names. Names are the stored
// bytes ("\xA9nam"), and "----:<mean>:<name>" for freeform atoms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/generic/key_table.h"
#include "engine/mp4/fourcc.h"

namespace tagsmith::engine::mp4 {

// trkn and disk each hold a number and a total, so each appears under two
// generic keys (number_pair.h holds their rule); gnre is the numeric form of
// genre, read beside "\xA9gen" (which writing uses) and removed with it.
// The table compares names byte for byte; key_for_name and names_match are
// the lookups that also take a freeform name in any case.
const KeyTable& key_table() noexcept;

// Whether two names are the same atom's: four-character names byte for
// byte (a damaged "trkN" is an unknown atom, as other readers take it),
// freeform names in any ASCII case (as iTunes matches mean and name).
bool names_match(std::string_view a, std::string_view b) noexcept;
// The generic key of an atom name by that rule, if it has one.
std::optional<ItemKey> key_for_name(std::string_view name) noexcept;

inline constexpr std::string_view kFreeformPrefix = "----:";

// The key text of a freeform atom.
std::string freeform_key(std::string_view mean, std::string_view name);

// The parts of a freeform key text ("----:com.apple.iTunes:ARTISTS").
struct FreeformName {
  std::string_view mean;
  std::string_view name;
};
std::optional<FreeformName> split_freeform_key(std::string_view key) noexcept;

}  // namespace tagsmith::engine::mp4
