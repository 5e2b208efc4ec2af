// Parses arbitrary bytes as a Vorbis comment structure and as a FLAC
// picture structure: any outcome but a result or an engine error (a crash,
// a sanitizer report, a hang) is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/io/byte_reader.h"
#include "engine/vorbis/flac_picture.h"
#include "engine/vorbis/vorbis_comment_reader.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader reader({data, size});
  auto comments = parse_vorbis_comments(reader, {});
  if (comments) static_cast<void>(comments->to_generic());
  auto picture = parse_flac_picture({data, size});
  if (picture) static_cast<void>(picture->to_picture());
  return 0;
}
