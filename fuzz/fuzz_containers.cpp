// The MPEG audio, ADTS, WAV and AIFF readers over arbitrary bytes: the frame
// sync search, the chunk walks and the tag chunks. Any outcome but a result or
// an engine error (a crash, a sanitizer report, a hang) is a bug.
//
// The first input byte steers the run: bits 0-1 pick the reader, bit 2 puts
// the RIFF or FORM header with a matching size in front of the rest (so that
// the walk starts at once), bit 3 picks AIFF-C over AIFF, bits 4-5 the parsing
// mode.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/aac/aac_file.h"
#include "engine/aiff/aiff_file.h"
#include "engine/io/memory_stream.h"
#include "engine/mpeg/mpeg_file.h"
#include "engine/riff/wav_file.h"

using namespace tagsmith::engine;

namespace {

std::vector<uint8_t> with_form_header(std::string_view container, std::string_view type,
                                      bool big_endian, std::span<const uint8_t> rest) {
  std::vector<uint8_t> bytes(container.begin(), container.end());
  const auto size = static_cast<uint32_t>(rest.size() + 4);
  for (int i = 0; i < 4; ++i) {
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    bytes.push_back(static_cast<uint8_t>(size >> shift));
  }
  bytes.insert(bytes.end(), type.begin(), type.end());
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

void use(Result<ReadResult> result) {
  if (!result) return;
  for (const auto& tag : result->tags) static_cast<void>(tag->to_generic());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t steer = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const bool wrap = steer & 0x4;
  ReadOptions options;
  static constexpr ParsingMode kModes[] = {ParsingMode::BestAttempt, ParsingMode::Strict,
                                           ParsingMode::Relaxed, ParsingMode::BestAttempt};
  options.parsing_mode = kModes[(steer >> 4) & 0x3];

  switch (steer & 0x3) {
    case 0: {
      SpanStream stream(rest);
      use(read_mpeg_file(stream, options));
      break;
    }
    case 1: {
      SpanStream stream(rest);
      use(read_aac_file(stream, options));
      break;
    }
    case 2: {
      const auto bytes = wrap ? with_form_header("RIFF", "WAVE", false, rest)
                              : std::vector<uint8_t>(rest.begin(), rest.end());
      SpanStream stream(bytes);
      use(read_wav_file(stream, options));
      break;
    }
    case 3: {
      const std::string_view type = (steer & 0x8) ? "AIFC" : "AIFF";
      const auto bytes = wrap ? with_form_header("FORM", type, true, rest)
                              : std::vector<uint8_t>(rest.begin(), rest.end());
      SpanStream stream(bytes);
      use(read_aiff_file(stream, options));
      break;
    }
  }
  return 0;
}
