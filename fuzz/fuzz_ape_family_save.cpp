// Saving Monkey's Audio, Musepack and WavPack files with their real APE tag:
// the input is read as the operations read it, its APE tag edited by generic
// key (or emptied, as a clear does) with edits chosen by the input, saved
// into new bytes and in place, and read again. Beyond a crash or a sanitizer
// report, these are bugs (the target traps on them):
// - the two forms of a save disagree, or a save fails for another reason
//   than a tag the type cannot carry, a size past its field, or a Musepack
//   SV8 stream whose end is unclear;
// - the saved file does not read back, or its APE tag does not read as the
//   edited one (no APE tag at all once emptied), or its ID3v1 tag changed;
// - the audio between the tags does not come through byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/framed/framed_layout.h"
#include "engine/musepack/musepack_file.h"
#include "save_harness.h"

using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

std::span<const uint8_t> bytes_of(std::span<const uint8_t> data, ByteRange range) {
  return data.subspan(static_cast<size_t>(range.offset), static_cast<size_t>(range.length));
}

bool same(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Up to eight edits of the APE tag, each chosen by one of the first bytes;
// a first byte of 0xFF empties the tag first, as a clear does.
void edit(ReadResult& result, std::span<const uint8_t> input) {
  static const char* const kTexts[] = {"", "5", "12", "/", "3/4", "Name", "x/", "Long name ü"};
  if (!input.empty() && input[0] == 0xFF) result.insert(make_empty_tag(TagFormat::Ape));
  if (!result.find(TagFormat::Ape)) result.insert(make_empty_tag(TagFormat::Ape));
  NativeTag& tag = *result.find(TagFormat::Ape);
  const auto keys = known_item_keys();
  for (size_t i = 1; i < input.size() && i <= 8; ++i) {
    const uint8_t b = input[i];
    const ItemKey key = keys[b % keys.size()];
    const TagItem item = text_item(key, kTexts[(b >> 5) & 7]);
    switch ((b >> 3) % 3) {
      case 0: tag.remove_items(key); break;
      case 1: tag.append_item(item); break;
      default: tag.insert_item(item); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  auto result = read_input(input, {FileType::Ape, FileType::Mpc, FileType::WavPack});
  if (!result) return 0;
  const auto* layout = dynamic_cast<const FramedLayout*>(result->layout.get());
  require(layout != nullptr, "an APE-family read without a framed layout");
  const FramedRanges before = layout->ranges();
  edit(*result, input);

  auto saved = save_both_ways(*result, input);
  if (!saved) {
    const ErrorKind kind = saved.error().kind();
    // Musepack SV8 whose packets do not end where the tags begin, or a
    // damaged APE tag before the last one, or audio that would end like an
    // ID3v1 tag once the APE tag is gone: refused.
    const bool unclear_end = kind == ErrorKind::EncodeFailed &&
                             saved.error().text().find(kUnclearAudioEnd) != std::string::npos;
    require(kind == ErrorKind::UnsupportedTag || kind == ErrorKind::TooMuchData || unclear_end,
            "a save failed for an unexpected reason");
    return 0;
  }

  auto again = read_again(*saved, result->file_type);
  require(again.has_value(), "a saved file does not read back");
  const NativeTag* edited = result->find(TagFormat::Ape);
  const NativeTag* reread = again->find(TagFormat::Ape);
  if (edited->is_empty()) {
    require(reread == nullptr, "an emptied APE tag is still there");
  } else {
    require(reread != nullptr, "the APE tag is gone");
    require(reread->to_generic().items == edited->to_generic().items,
            "the APE tag does not read as edited");
  }
  const auto* again_layout = dynamic_cast<const FramedLayout*>(again->layout.get());
  require(again_layout != nullptr, "a saved file without a framed layout");
  const FramedRanges after = again_layout->ranges();
  require(same(bytes_of(*saved, after.audio()), bytes_of(input, before.audio())),
          "the audio changed");
  require(same(bytes_of(*saved, after.id3v1), bytes_of(input, before.id3v1)),
          "the ID3v1 tag changed");
  return 0;
}
