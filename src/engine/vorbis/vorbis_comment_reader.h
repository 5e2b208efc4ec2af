// Parsing the Vorbis comment structure: a vendor string and a list of
// NAME=value fields, every length a 32-bit little-endian number.
#pragma once

#include <cstddef>

#include "engine/io/byte_reader.h"
#include "engine/read_options.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {

// More fields than any tagger writes; a count above it is refused rather
// than trusted.
inline constexpr size_t kMaxCommentFields = 65536;

// Parses the structure at the reader's position and leaves the reader just
// after the last field. A length that passes the end of the data, or a field
// count above the cap or above what the data can hold, fails. A field without
// "=" or with an empty name is kept as unnamed text that never becomes an
// item (an error in strict mode); a picture field that does not decode keeps
// its text (an error in strict mode too).
Result<VorbisComments> parse_vorbis_comments(ByteReader& reader, const ReadOptions& options);

}  // namespace tagsmith::engine
