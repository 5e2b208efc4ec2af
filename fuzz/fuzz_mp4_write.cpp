// The MP4 write round trip over arbitrary bytes: read, edit the ilst, save to
// new bytes, read again. A save may fail with an engine error; a save that
// succeeds must read back, with the edit in it and the media data (every
// mdat payload) unchanged. Anything else, or a crash, is a bug: the target
// traps so that the fuzzer keeps the input.
//
// The input is the file itself (so that the fixtures are seeds as they are);
// the edit is chosen from a checksum of its bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/mp4/mp4_file.h"
#include "engine/mp4/mp4_layout.h"
#include "save_harness.h"

using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

// The payloads of the top-level mdat boxes, as far as the data holds them.
std::vector<std::span<const uint8_t>> media_of(const ReadResult& result,
                                               std::span<const uint8_t> data) {
  std::vector<std::span<const uint8_t>> media;
  const auto& layout = dynamic_cast<const Mp4Layout&>(*result.layout).file();
  for (const mp4::BoxHeader& box : layout.top_level) {
    if (box.type != mp4::box::kMdat || box.payload_offset() > data.size()) continue;
    const uint64_t end = box.end() < data.size() ? box.end() : data.size();
    media.push_back(data.subspan(box.payload_offset(), end - box.payload_offset()));
  }
  return media;
}

struct Edit {
  bool clear = false;
  std::optional<std::string> title;
  std::optional<std::string> track_number;
  std::optional<std::string> track_total;
  bool artists = false;
  bool remove_pictures = false;
  std::optional<size_t> picture_size;
};

Edit edit_for(std::span<const uint8_t> data) {
  uint32_t sum = 0x9E3779B9;
  for (uint8_t b : data) sum = (sum ^ b) * 0x01000193;
  Edit edit;
  edit.clear = (sum & 0xF) == 0;
  if (sum & 0x10) edit.title = std::string((sum >> 8) % 3000, 'T');
  if (sum & 0x20) edit.track_number = std::to_string((sum >> 12) % 70000);
  if (sum & 0x40) edit.track_total = std::to_string((sum >> 16) % 100);
  edit.artists = sum & 0x80;
  edit.remove_pictures = sum & 0x100;
  if (sum & 0x200) edit.picture_size = (sum >> 20) % 5000;
  return edit;
}

void apply(const Edit& edit, ReadResult& result) {
  if (edit.clear) {
    result.insert(make_empty_tag(TagFormat::Mp4Ilst));
    return;
  }
  NativeTag& tag = *primary_tag(result);
  if (edit.title) tag.insert_item(text_item(ItemKey::TrackTitle, *edit.title));
  if (edit.track_number) tag.insert_item(text_item(ItemKey::TrackNumber, *edit.track_number));
  if (edit.track_total) tag.insert_item(text_item(ItemKey::TrackTotal, *edit.track_total));
  if (edit.artists) {
    tag.remove_items(ItemKey::TrackArtists);
    tag.append_item(text_item(ItemKey::TrackArtists, "A, B"));
  }
  if (edit.remove_pictures) tag.remove_pictures([](uint32_t) { return true; });
  if (edit.picture_size) {
    Picture picture;
    picture.type_code = 3;
    picture.mime = MimeType::known(MimeType::Kind::Jpeg);
    picture.data = std::vector<uint8_t>(*edit.picture_size, 0xD8);
    tag.add_picture(std::move(picture), PicturePlace::First);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  SpanStream stream(input);
  auto result = read_mp4_file(stream, {});
  if (!result) return 0;
  const Edit edit = edit_for(input);
  apply(edit, *result);
  // An edit can leave nothing (a clear, or values the tag cannot hold): the
  // file then has no ilst or an empty one.
  const bool empty = result->find(TagFormat::Mp4Ilst)->is_empty();
  auto saved = save_to_bytes(*result, input);
  if (!saved) return 0;

  SpanStream again_stream(*saved);
  auto again = read_mp4_file(again_stream, {});
  require(again.has_value(), "the saved bytes do not read back");
  const auto old_media = media_of(*result, input);
  const auto new_media = media_of(*again, *saved);
  require(old_media.size() == new_media.size(), "the number of mdat boxes changed");
  for (size_t i = 0; i < old_media.size(); ++i) {
    require(std::equal(old_media[i].begin(), old_media[i].end(), new_media[i].begin(),
                       new_media[i].end()),
            "an mdat payload changed");
  }
  const NativeTag* tag = again->find(TagFormat::Mp4Ilst);
  if (empty) {
    require(tag == nullptr || tag->is_empty(), "an empty tag was saved with atoms");
    return 0;
  }
  require(tag != nullptr, "the saved tag is missing");
  const GenericTag view = tag->to_generic();
  if (edit.title) {
    const TagItem* title = nullptr;
    for (const TagItem& item : view.items) {
      if (item.key == ItemKey::TrackTitle) title = &item;
    }
    require(title != nullptr && title->text() != nullptr && *title->text() == *edit.title,
            "the title written does not read back");
  }
  if (edit.picture_size) {
    bool found = false;
    for (const Picture& picture : view.pictures) found |= picture.data.size() == *edit.picture_size;
    require(found, "the picture written does not read back");
  }
  return 0;
}
