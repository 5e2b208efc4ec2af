#include "engine/aac/aac_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_aac_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Aac, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
