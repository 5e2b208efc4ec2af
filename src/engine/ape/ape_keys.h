// The generic keys of APE item keys, compared without regard to ASCII case.
#pragma once

#include "engine/generic/key_table.h"

namespace tagsmith::engine {

// "Track" and "Disc" hold "number/total": their rows name both halves, so
// that writing either half and removing either key both reach the one item.
const KeyTable& ape_key_table() noexcept;

}  // namespace tagsmith::engine
