// Recognising a file's type from its content alone (never from a file name).
#pragma once

#include <optional>

#include "engine/file_type.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Looks at the first bytes of the stream (and again behind a leading ID3v2
// tag) for the signature of one of the twelve file types; failing that,
// searches for an MPEG audio or ADTS frame sync within `max_junk_bytes`
// that starts a stream (engine/mpeg/frame_sync.h).
// Succeeds without a type when nothing is recognised; fails only on an
// input/output error. Leaves the stream where it was.
Result<std::optional<FileType>> probe(ByteStream& stream, uint32_t max_junk_bytes = 1024);

}  // namespace tagsmith::engine
