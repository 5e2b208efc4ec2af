// The engine's write settings. The operations always use the defaults.
#pragma once

#include <cstdint>

namespace tagsmith::engine {

struct WriteOptions {
  uint8_t id3v2_version = 4;          // ID3v2.3 tags are written back as 2.4
  uint32_t preferred_padding = 1024;  // zero bytes after an ID3v2 tag without footer,
                                      // free space after an MP4 ilst that moved
  bool uppercase_id3v2_chunk = true;  // "ID3 " rather than "id3 " in WAV and AIFF
};

}  // namespace tagsmith::engine
