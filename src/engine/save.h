// Saving the tags of a read result into a writer that holds the same data.
#pragma once

#include <cstdint>

#include "engine/io/byte_stream.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// The engine's default write settings.
struct WriteOptions {
  uint8_t id3v2_version = 4;          // ID3v2.3 tags are written back as 2.4
  uint32_t preferred_padding = 1024;  // zero bytes after an ID3v2 tag without footer
  bool uppercase_id3v2_chunk = true;  // "ID3 " rather than "id3 " in WAV and AIFF
};

// Writes every tag of the result into the writer, in the result's order.
Result<void> save(const ReadResult& result, ByteStream& writer, const WriteOptions& options = {});

}  // namespace tagsmith::engine
