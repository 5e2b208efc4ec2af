#include "engine/save.h"

namespace tagsmith::engine {

// Tag writing is not built yet: refuse before touching the writer, so that
// no file or buffer is ever changed half-way.
Result<void> save(const ReadResult& result, ByteStream&, const WriteOptions&) {
  return unexpected(Error::encode_failed(result.file_type, "writing tags is not supported yet"));
}

}  // namespace tagsmith::engine
