#include "engine/wavpack/wavpack_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_wavpack_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::WavPack, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
