#include "engine/mp4/mp4_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_mp4_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Mp4, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
