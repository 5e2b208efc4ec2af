#include "engine/musepack/musepack_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_musepack_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Mpc, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
