// The engine's read settings. The operations always use the defaults.
#pragma once

#include <cstdint>

namespace tagsmith::engine {

enum class ParsingMode {
  Strict,       // any damage fails the read
  BestAttempt,  // damage inside one element skips that element
  Relaxed,      // damage is skipped wherever the structure allows
};

struct ReadOptions {
  bool read_tags = true;
  bool read_pictures = true;
  bool read_properties = true;
  ParsingMode parsing_mode = ParsingMode::BestAttempt;
  // How many bytes of junk may precede the first audio frame.
  uint32_t max_junk_bytes = 1024;
  // Conversions between tag versions on read (ID3v2.2/2.3 frames as 2.4).
  bool implicit_conversions = true;
};

}  // namespace tagsmith::engine
