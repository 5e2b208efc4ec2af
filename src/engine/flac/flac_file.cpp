#include "engine/flac/flac_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_flac_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Flac, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
