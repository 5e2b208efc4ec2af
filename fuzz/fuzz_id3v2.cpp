// Parse arbitrary bytes as an ID3v2 tag, in memory and from a stream, in
// each parsing mode, and compute the generic view: any outcome but a tag or
// an engine error (a crash, a sanitizer report, a hang) is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/memory_stream.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOptions options;
  // The last byte picks the options, so that the corpus explores all of them.
  if (size > 0) {
    options.parsing_mode = static_cast<ParsingMode>(data[size - 1] % 3);
    options.implicit_conversions = (data[size - 1] & 0x10) == 0;
  }
  if (auto tag = parse_id3v2_tag({data, size}, options)) static_cast<void>((*tag)->to_generic());

  SpanStream stream({data, size});
  if (auto tag = read_id3v2_tag(stream, options)) {
    static_cast<void>((*tag)->to_generic());
    if (stream.position() > size) __builtin_trap();  // the tag was all in the data
  }
  return 0;
}
