// The ID3v2 tags that may precede the data of MPEG, ADTS, FLAC, Monkey's
// Audio and Musepack files.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

struct LeadingId3v2 {
  std::unique_ptr<NativeTag> tag;  // the first tag; nullptr without one (or when tags are not read)
  uint64_t end = 0;                // where the data behind the leading tags starts
};

// Tags repeated at the start are skipped up to this count; what follows them
// is left to the container.
inline constexpr int kMaxLeadingId3v2Tags = 16;

// Reads the ID3v2 tag at `start` (when tags are read) and skips any further
// tags right behind it without reading them. A first tag that cannot be read
// fails: a later save would otherwise drop it.
Result<LeadingId3v2> read_leading_id3v2(ByteStream& stream, uint64_t start,
                                        const ReadOptions& options);

}  // namespace tagsmith::engine
