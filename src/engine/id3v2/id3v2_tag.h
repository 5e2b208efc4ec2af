// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4).
#pragma once

#include <memory>
#include <span>

#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

// Reads the tag that starts at the stream's position (which holds "ID3") and
// leaves the stream just after the tag (footer included).
Result<std::unique_ptr<NativeTag>> read_id3v2_tag(ByteStream& stream, const ReadOptions& options);

// Parses a whole tag held in memory, such as the payload of an "ID3 " chunk.
Result<std::unique_ptr<NativeTag>> parse_id3v2_tag(std::span<const uint8_t> bytes,
                                                  const ReadOptions& options);

}  // namespace tagsmith::engine
