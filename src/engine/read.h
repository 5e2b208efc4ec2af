// Reading every tag of a file whose type is known.
#pragma once

#include "engine/file_type.h"
#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"

namespace tagsmith::engine {

// Reads the whole source from its start as a file of the given type.
Result<ReadResult> read(ByteStream& stream, FileType type, const ReadOptions& options = {});

}  // namespace tagsmith::engine
