// Probe and read arbitrary bytes as every file type: any outcome but a
// result or an engine error (a crash, a sanitizer report, a hang) is a bug.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpanStream stream({data, size});
  auto probed = probe(stream);
  if (probed && *probed) {
    auto result = read(stream, **probed);
    if (result) {
      for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
    }
  }
  // Also read the bytes as the one type the probe did not pick, so that each
  // container parser sees data that only partly fits it.
  const auto forced = static_cast<FileType>(size == 0 ? 0 : data[0] % 12);
  auto result = read(stream, forced);
  if (result) {
    for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
  }
  return 0;
}
