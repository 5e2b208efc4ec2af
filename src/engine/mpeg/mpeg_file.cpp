#include "engine/mpeg/mpeg_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_mpeg_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Mpeg, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
