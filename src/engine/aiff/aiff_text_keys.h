// The generic keys of AIFF text chunk ids.
#pragma once

#include "engine/generic/key_table.h"

namespace tagsmith::engine {

const KeyTable& aiff_text_keys() noexcept;

// Whether a chunk of this id is one of the text chunks (NAME, AUTH, "(c) ",
// ANNO), the mapped ones and the copyright notice.
bool is_aiff_text_chunk(std::string_view id) noexcept;

}  // namespace tagsmith::engine
