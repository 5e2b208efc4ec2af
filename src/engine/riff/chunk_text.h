// The text of a RIFF INFO subchunk or an AIFF text chunk. Both hold a string
// of bytes, often NUL-terminated and NUL-padded, in an unstated character
// set: UTF-8 is taken as such and anything else is read as Latin-1. Kept
// header-only so that the AIFF reader shares it without linking the RIFF part.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/encoding.h"

namespace tagsmith::engine {

inline std::string chunk_text(std::span<const uint8_t> stored) {
  const auto end = std::find(stored.begin(), stored.end(), uint8_t{0});
  const auto text = stored.first(static_cast<size_t>(end - stored.begin()));
  const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
  if (is_valid_utf8(view)) return std::string(view);
  return latin1_to_utf8(text);
}

}  // namespace tagsmith::engine
