// Reads arbitrary bytes as a FLAC file, in best-attempt and strict parsing:
// any outcome but a result or an engine error (a crash, a sanitizer report,
// a hang) is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/flac/flac_file.h"
#include "engine/io/memory_stream.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const ParsingMode mode : {ParsingMode::BestAttempt, ParsingMode::Strict}) {
    ReadOptions options;
    options.parsing_mode = mode;
    SpanStream stream({data, size});
    auto result = read_flac_file(stream, options);
    if (result) {
      for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
    }
  }
  return 0;
}
