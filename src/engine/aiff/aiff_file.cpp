#include "engine/aiff/aiff_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_aiff_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Aiff, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
