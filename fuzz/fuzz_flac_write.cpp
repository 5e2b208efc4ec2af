// The FLAC write round trip on arbitrary bytes: read, edit the Vorbis
// comments (the edits chosen by the last bytes of the input), save into new
// bytes and in place, read again. A crash, a save that does not read back
// as the edited tag, in-place and new bytes that differ, audio bytes that
// change, or a leading ID3v2 tag with frames that does not keep its bytes
// trap on purpose.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/flac/flac_layout.h"
#include "save_harness.h"
#include "vorbis_comment_edits.h"

using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

const FlacLayout& layout_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FlacLayout*>(result.layout.get());
  require(layout != nullptr, "a FLAC read without a FLAC layout");
  return *layout;
}

uint64_t audio_offset_of(const ReadResult& result) {
  return layout_of(result).audio_offset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint16_t choice = provider.ConsumeIntegral<uint16_t>();
  const size_t comment_length = provider.ConsumeIntegralInRange<size_t>(0, 2000);
  const std::vector<uint8_t> file = provider.ConsumeRemainingBytes<uint8_t>();

  // As a save does: only data that probes as FLAC is saved as FLAC.
  auto result = read_input(file, {FileType::Flac});
  if (!result) return 0;
  const uint64_t audio_before = audio_offset_of(*result);
  edit_vorbis_comments(*result, choice, comment_length, file);

  auto saved = save_both_ways(*result, file);
  require(saved.has_value(), "a save fails");
  const NativeTag* id3v2 = result->find(TagFormat::Id3v2);
  if (id3v2 && !id3v2->is_empty()) {
    const uint64_t kept = layout_of(*result).leading_id3v2().end();
    require(saved->size() >= kept &&
                std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept),
                           saved->begin()),
            "a leading ID3v2 tag with frames does not keep its bytes");
  }

  auto reread = read_again(*saved, FileType::Flac);
  require(reread.has_value(), "a saved file does not read back");
  const uint64_t audio_after = audio_offset_of(*reread);
  require(saved->size() - audio_after == file.size() - audio_before,
          "the audio changed its length");
  require(std::equal(file.begin() + static_cast<std::ptrdiff_t>(audio_before), file.end(),
                     saved->begin() + static_cast<std::ptrdiff_t>(audio_after)),
          "the audio changed");

  const NativeTag* before = result->find(TagFormat::VorbisComments);
  const NativeTag* after = reread->find(TagFormat::VorbisComments);
  if (before && !before->is_empty()) {
    require(after != nullptr, "the Vorbis comments are gone");
    const GenericTag expected = before->to_generic();
    const GenericTag got = after->to_generic();
    require(got.items == expected.items, "the items do not read back as edited");
    require(got.pictures == expected.pictures, "the pictures do not read back as edited");
  } else if (after) {
    require(after->to_generic().items.empty() && after->to_generic().pictures.empty(),
            "an emptied tag reads back with items or pictures");
  }
  return 0;
}
