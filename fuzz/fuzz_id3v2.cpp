// Parse arbitrary bytes as an ID3v2 tag, in memory and from a stream, in
// each parsing mode, and compute the generic view; then render what was read
// as ID3v2.4 and read that again. Any outcome but a tag or an engine error (a
// crash, a sanitizer report, a hang) is a bug, and so is a render that does
// not read back as the same tag: the same view (with the implicit
// conversions on, which the render always applies, and every frame that
// gives items written), the same bytes when rendered once more.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/id3v2/frame_conversion.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/memory_stream.h"

using namespace tagsmith::engine;

namespace {

void check_render(const Id3v2Tag& tag, bool conversions) {
  auto rendered = tag.render(WriteOptions{});
  if (!rendered) __builtin_trap();  // tags from bytes in memory fit every size field
  if (rendered->empty()) {
    if (!tag.is_empty()) __builtin_trap();
    return;
  }
  auto reread = parse_id3v2_tag(*rendered, ReadOptions{});
  if (!reread) __builtin_trap();
  const auto& again = static_cast<const Id3v2Tag&>(**reread);
  if (again.header().major != 4) __builtin_trap();
  // ID3v2.2 frames without a four-letter form are left out, and their
  // items with them.
  const bool all_decoded_written =
      std::all_of(tag.frames().begin(), tag.frames().end(), [](const id3v2::Frame& frame) {
        return frame.state != id3v2::FrameState::Decoded || id3v2::is_written(frame);
      });
  if (conversions && all_decoded_written &&
      !(again.to_generic().items == tag.to_generic().items &&
        again.to_generic().pictures == tag.to_generic().pictures)) {
    __builtin_trap();
  }
  auto twice = again.render(WriteOptions{});
  if (!twice || *twice != *rendered) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOptions options;
  // The last byte picks the options, so that the corpus explores all of them.
  if (size > 0) {
    options.parsing_mode = static_cast<ParsingMode>(data[size - 1] % 3);
    options.implicit_conversions = (data[size - 1] & 0x10) == 0;
  }
  if (auto tag = parse_id3v2_tag({data, size}, options)) {
    static_cast<void>((*tag)->to_generic());
    check_render(static_cast<const Id3v2Tag&>(**tag), options.implicit_conversions);
  }

  SpanStream stream({data, size});
  if (auto tag = read_id3v2_tag(stream, options)) {
    static_cast<void>((*tag)->to_generic());
    if (stream.position() > size) __builtin_trap();  // the tag was all in the data
  }
  return 0;
}
