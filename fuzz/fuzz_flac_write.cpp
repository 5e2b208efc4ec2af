// The FLAC write round trip on arbitrary bytes: read, edit the Vorbis
// comments (the edits chosen by the last bytes of the input), save into new
// bytes and in place, read again. A crash, a save that does not read back
// as the edited tag, in-place and new bytes that differ, or audio bytes that
// change abort on purpose.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/flac/flac_file.h"
#include "engine/flac/flac_layout.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/save.h"

using namespace tagsmith::engine;

namespace {

// Aborts, naming the failed check by its line.
void require(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_flac_write: the check at line %d failed\n", line);
  std::abort();
}

uint64_t audio_offset_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FlacLayout*>(result.layout.get());
  require(layout != nullptr, __LINE__);
  return layout->audio_offset();
}

NativeTag& primary_tag(ReadResult& result) {
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(make_empty_tag(TagFormat::VorbisComments));
  }
  return *result.find(TagFormat::VorbisComments);
}

// A small PNG header, so that new pictures have dimensions to read.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                   0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 9,
                                   0,    0,   0,   7,   8,    2,    0,    0,    0};

void edit(ReadResult& result, uint16_t choice, size_t comment_length,
          const std::vector<uint8_t>& file) {
  const auto chosen = [&](int bit) { return (choice >> bit) & 1; };
  if (chosen(0)) primary_tag(result).insert_item(text_item(ItemKey::TrackTitle, "fuzz title"));
  if (chosen(1)) primary_tag(result).insert_item(text_item(ItemKey::TrackNumber, "7"));
  if (chosen(2)) primary_tag(result).insert_item(text_item(ItemKey::DiscTotal, "9"));
  if (chosen(3)) primary_tag(result).remove_items(ItemKey::TrackTotal);
  if (chosen(4)) primary_tag(result).remove_pictures([](uint32_t type) { return type == 3; });
  if (chosen(5)) primary_tag(result).remove_pictures([](uint32_t) { return true; });
  if (chosen(6)) {
    Picture picture;
    picture.type_code = 3;
    picture.mime = MimeType::known(MimeType::Kind::Png);
    picture.data = kPng;
    primary_tag(result).add_picture(std::move(picture), PicturePlace::First);
  }
  if (chosen(7)) {
    Picture picture;  // arbitrary bytes as an image of unknown type
    picture.type_code = choice >> 8;
    picture.description = "from the input";
    picture.data = SharedBytes::copy_of(std::span(file).first(std::min<size_t>(file.size(), 256)));
    primary_tag(result).add_picture(std::move(picture), PicturePlace::Last);
  }
  if (chosen(8)) {
    primary_tag(result).append_item(text_item(ItemKey::Comment, std::string(comment_length, 'c')));
  }
  if (chosen(9)) result.insert(make_empty_tag(TagFormat::VorbisComments));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint16_t choice = provider.ConsumeIntegral<uint16_t>();
  const size_t comment_length = provider.ConsumeIntegralInRange<size_t>(0, 2000);
  const std::vector<uint8_t> file = provider.ConsumeRemainingBytes<uint8_t>();

  // As a save does: only data that probes as FLAC is saved as FLAC.
  SpanStream stream(file);
  auto type = probe(stream);
  if (!type || *type != FileType::Flac) return 0;
  auto result = read_flac_file(stream, {});
  if (!result) return 0;
  const uint64_t audio_before = audio_offset_of(*result);
  edit(*result, choice, comment_length, file);

  auto saved = save_to_bytes(*result, file);
  const NativeTag* id3v2 = result->find(TagFormat::Id3v2);
  if (id3v2 && !id3v2->is_empty()) {
    require(!saved && saved.error().kind() == ErrorKind::UnsupportedTag, __LINE__);
    return 0;
  }
  require(saved.has_value(), __LINE__);
  MemoryStream in_place(file);
  require(save(*result, in_place).has_value(), __LINE__);
  require(in_place.bytes() == *saved, __LINE__);

  SpanStream written(*saved);
  auto reread = read_flac_file(written, {});
  require(reread.has_value(), __LINE__);
  const uint64_t audio_after = audio_offset_of(*reread);
  require(saved->size() - audio_after == file.size() - audio_before, __LINE__);
  require(std::equal(file.begin() + static_cast<std::ptrdiff_t>(audio_before), file.end(),
                     saved->begin() + static_cast<std::ptrdiff_t>(audio_after)),
          __LINE__);

  const NativeTag* before = result->find(TagFormat::VorbisComments);
  const NativeTag* after = reread->find(TagFormat::VorbisComments);
  if (before && !before->is_empty()) {
    require(after != nullptr, __LINE__);
    const GenericTag expected = before->to_generic();
    const GenericTag got = after->to_generic();
    require(got.items == expected.items, __LINE__);
    require(got.pictures == expected.pictures, __LINE__);
  } else if (after) {
    require(after->to_generic().items.empty() && after->to_generic().pictures.empty(), __LINE__);
  }
  return 0;
}
