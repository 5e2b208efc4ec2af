// Reads arbitrary bytes as an MP4 file in every parsing mode, with moov both
// loaded whole and walked on the stream, and touches every byte range the
// model keeps: any outcome but a result or an engine error is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/io/memory_stream.h"
#include "engine/mp4/mp4_structure.h"

using namespace tagsmith::engine;

namespace {

void touch(const Mp4Ilst& ilst) {
  static_cast<void>(ilst.to_generic());
  for (const auto& item : ilst.items()) {
    // bytes() aborts on a range outside the stored bytes.
    static_cast<void>(ilst.bytes(item.header));
    for (const auto& data : item.data) static_cast<void>(ilst.bytes(data.payload));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ParsingMode modes[] = {ParsingMode::Strict, ParsingMode::BestAttempt, ParsingMode::Relaxed};
  mp4::Limits streamed;
  streamed.moov_in_memory = size == 0 ? 0 : data[0];
  for (ParsingMode mode : modes) {
    ReadOptions options;
    options.parsing_mode = mode;
    for (const mp4::Limits& limits : {mp4::Limits{}, streamed}) {
      SpanStream stream({data, size});
      auto structure = mp4::read_mp4_structure(stream, options, limits);
      if (structure && structure->ilst) touch(*structure->ilst);
    }
  }
  return 0;
}
