// The engine's write settings. The operations always use the defaults.
#pragma once

#include <cstdint>

namespace tagsmith::engine {

struct WriteOptions {
  uint8_t id3v2_version = 4;          // ID3v2.3 tags are written back as 2.4
  uint32_t preferred_padding = 1024;  // zero bytes after an ID3v2 tag without footer,
                                      // free space after an MP4 ilst that moved
  bool uppercase_id3v2_chunk = true;  // "ID3 " rather than "id3 " in WAV and AIFF
  // Whether an ID3v2 tag that fits in the space it was read from fills that
  // space rather than taking the preferred padding (id3v2_render.cpp).
  bool keep_id3v2_space = true;
  // The length of the file the tags are saved into, as read (a save fills
  // it in; 0 when unknown): how much padding an ID3v2 tag may keep.
  uint64_t source_size = 0;
};

}  // namespace tagsmith::engine
