#include "engine/mac/mac_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_monkeys_audio_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Ape, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
