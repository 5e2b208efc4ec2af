// APE tags and the containers that end with them: read arbitrary bytes as a
// tag ending at the end of the data (in every parsing mode) and as Monkey's
// Audio, Musepack and WavPack files. Any outcome but a result or an engine
// error (a crash, a sanitizer report, a hang) is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/ape/ape_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/read.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpanStream stream({data, size});
  for (ParsingMode mode : {ParsingMode::Strict, ParsingMode::BestAttempt, ParsingMode::Relaxed}) {
    ReadOptions options;
    options.parsing_mode = mode;
    auto found = read_ape_tag_ending_at(stream, size, options);
    if (found && *found) {
      if ((*found)->start > size) __builtin_trap();  // a tag cannot start past its end
      static_cast<void>((*found)->tag->to_generic());
    }
  }
  for (FileType type : {FileType::Ape, FileType::Mpc, FileType::WavPack}) {
    auto result = read(stream, type);
    if (result) {
      for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
    }
  }
  return 0;
}
