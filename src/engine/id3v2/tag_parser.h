// Parsing a whole ID3v2 tag that is in memory.
#pragma once

#include <memory>

#include "engine/error.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/shared_bytes.h"
#include "engine/read_options.h"

namespace tagsmith::engine::id3v2 {

// Parses the tag at the start of `bytes` (header, body and any footer); bytes
// after the tag are ignored. Fails when the bytes start with no usable
// header, a version this reader does not know, a compressed ID3v2.2 tag, a
// tag larger than the bytes, or an extended header of an invalid size.
Result<std::unique_ptr<Id3v2Tag>> parse_tag(const SharedBytes& bytes, const ReadOptions& options);

// The same for a tag whose header was read and checked (check_id3v2_header)
// apart from the rest: `rest` starts right after the header and holds at
// least its body.
Result<std::unique_ptr<Id3v2Tag>> parse_tag_after_header(const Id3v2Header& header,
                                                         const SharedBytes& rest,
                                                         const ReadOptions& options);

}  // namespace tagsmith::engine::id3v2
