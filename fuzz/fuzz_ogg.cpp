// Reads arbitrary bytes as Ogg Vorbis, Opus and Speex, and takes the first
// logical stream apart into packets: any outcome but a result or an engine
// error (a crash, a sanitizer report, a hang) is a bug.
#include <cstddef>
#include <cstdint>

#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_file.h"
#include "engine/ogg/ogg_packets.h"

using namespace tagsmith::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto reader : {read_ogg_vorbis_file, read_opus_file, read_speex_file}) {
    SpanStream stream({data, size});
    auto result = reader(stream, {});
    if (result) {
      for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
    }
  }
  SpanStream stream({data, size});
  OggPacketReader packets(stream, 0, FileType::Vorbis);
  while (packets.next_packet()) {
  }
  return 0;
}
