// The generic keys of ilst atoms, as data. Native keys are atom names as
// stored bytes ("\xA9nam"), and "----:<mean>:<name>" for freeform atoms.
#pragma once

#include "engine/generic/key_table.h"

namespace tagsmith::engine::mp4 {

// trkn and disk each hold a number and a total, so each appears under two
// generic keys; gnre is the numeric form of genre, read beside "\xA9gen"
// (which writing uses) and removed with it.
const KeyTable& key_table() noexcept;

}  // namespace tagsmith::engine::mp4
