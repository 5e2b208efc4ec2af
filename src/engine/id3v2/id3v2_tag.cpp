#include "engine/id3v2/id3v2_tag.h"

namespace tagsmith::engine {

// Placeholder until the ID3v2 reader lands.
Result<std::unique_ptr<NativeTag>> read_id3v2_tag(ByteStream&, const ReadOptions&) {
  return unexpected(Error::id3v2("reading is not supported yet"));
}

Result<std::unique_ptr<NativeTag>> parse_id3v2_tag(std::span<const uint8_t>, const ReadOptions&) {
  return unexpected(Error::id3v2("reading is not supported yet"));
}

}  // namespace tagsmith::engine
