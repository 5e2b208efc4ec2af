// The generic keys of RIFF INFO subchunk ids.
#pragma once

#include "engine/generic/key_table.h"

namespace tagsmith::engine {

const KeyTable& riff_info_keys() noexcept;

}  // namespace tagsmith::engine
