#include "engine/riff/wav_file.h"

namespace tagsmith::engine {

// Placeholder until this container's reader lands.
Result<ReadResult> read_wav_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Wav, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
