// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4).
#pragma once

#include <memory>
#include <span>

#include "engine/io/byte_stream.h"
#include "engine/io/shared_bytes.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

// Both give an Id3v2Tag (engine/id3v2/id3v2_model.h). They fail on a tag
// that cannot be used (no header, an unknown version, a compressed ID3v2.2
// tag, a tag larger than the data, a bad extended header); damage inside a
// frame only skips that frame, unless parsing is strict.

// Reads the tag that starts at the stream's position (which holds "ID3") and
// leaves the stream just after the tag (footer included). The tag is read
// with one read once the stream is known to hold all of it.
Result<std::unique_ptr<NativeTag>> read_id3v2_tag(ByteStream& stream, const ReadOptions& options);

// Parses a whole tag held in memory, such as the payload of an "ID3 " chunk;
// bytes after the tag are ignored.
Result<std::unique_ptr<NativeTag>> parse_id3v2_tag(std::span<const uint8_t> bytes,
                                                   const ReadOptions& options);
// The same over bytes the tag may keep: its frames and pictures view them
// instead of a copy.
Result<std::unique_ptr<NativeTag>> parse_shared_id3v2_tag(const SharedBytes& bytes,
                                                          const ReadOptions& options);

}  // namespace tagsmith::engine
