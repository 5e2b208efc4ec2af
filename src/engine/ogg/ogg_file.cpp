#include "engine/ogg/ogg_file.h"

namespace tagsmith::engine {

// Placeholders until the Ogg reader lands.
Result<ReadResult> read_ogg_vorbis_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Vorbis, "reading is not supported yet"));
}
Result<ReadResult> read_opus_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Opus, "reading is not supported yet"));
}
Result<ReadResult> read_speex_file(ByteStream&, const ReadOptions&) {
  return unexpected(Error::bad_data(FileType::Speex, "reading is not supported yet"));
}

}  // namespace tagsmith::engine
