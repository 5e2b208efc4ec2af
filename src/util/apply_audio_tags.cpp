#include "util/apply_audio_tags.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sniff/sniff.h"

namespace tagsmith {
namespace {

using engine::ItemKey;
using engine::NativeTag;
using engine::PicturePlace;

constexpr uint32_t kFrontCoverCode = 3;

// Every item of the key goes, also where the format cannot store a new one;
// then the new item is appended, which the tag drops for such a key. The
// same as inserting it, without asking the tag to remove the key twice.
void replace_items(NativeTag& tag, ItemKey key, std::string text) {
  tag.remove_items(key);
  tag.append_item(engine::text_item(key, std::move(text)));
}

std::string joined(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += values[i];
  }
  return text;
}

void apply_position(NativeTag& tag, const ApiPosition& position, ItemKey number, ItemKey total) {
  if (position.no) replace_items(tag, number, std::to_string(*position.no));
  if (position.of) replace_items(tag, total, std::to_string(*position.of));
}

// A single artist is written as the track artist alone, so that a name with
// a comma in it ("Earth, Wind & Fire") reads back as one artist; several are
// written as the first one and as the joined list.
void apply_artists(NativeTag& tag, const std::vector<std::string>& artists) {
  if (artists.empty()) return;
  tag.remove_items(ItemKey::TrackArtist);
  tag.remove_items(ItemKey::TrackArtists);
  tag.append_item(engine::text_item(ItemKey::TrackArtist, artists.front()));
  if (artists.size() > 1) {
    tag.append_item(engine::text_item(ItemKey::TrackArtists, joined(artists)));
  }
}

engine::Picture picture_from(AudioImage image) {
  engine::Picture picture;
  picture.type_code = image_type_code(image.pic_type);
  if (image.mime_type) picture.mime = engine::MimeType::parse(*image.mime_type);
  picture.description = std::move(image.description);
  picture.data = std::move(image.data);
  return picture;
}

// All the pictures replaced by the given ones, front covers first and
// otherwise in the caller's order; their MIME types as the caller gave them.
void apply_all_images(NativeTag& tag, std::vector<AudioImage> images) {
  tag.remove_pictures([](uint32_t) { return true; });
  std::stable_partition(images.begin(), images.end(), [](const AudioImage& image) {
    return image.pic_type == ApiAudioImageType::CoverFront;
  });
  for (AudioImage& image : images) {
    tag.add_picture(picture_from(std::move(image)), PicturePlace::Last);
  }
}

// What the bytes are when the sniffer recognises them, else what the caller
// said, else JPEG.
engine::MimeType cover_mime_type(const AudioImage& image) {
  if (const auto sniffed = sniff::mime_type_of(image.data)) {
    return engine::MimeType::parse(*sniffed);
  }
  if (image.mime_type) return engine::MimeType::parse(*image.mime_type);
  return engine::MimeType::known(engine::MimeType::Kind::Jpeg);
}

// The front covers replaced by this one, placed before the other pictures.
void apply_cover(NativeTag& tag, AudioImage image) {
  tag.remove_pictures([](uint32_t code) { return code == kFrontCoverCode; });
  engine::Picture picture;
  picture.type_code = kFrontCoverCode;
  picture.mime = cover_mime_type(image);
  picture.description = std::move(image.description);
  picture.data = std::move(image.data);
  tag.add_picture(std::move(picture), PicturePlace::First);
}

}  // namespace

void apply_audio_tags(AudioTags tags, NativeTag& tag) {
  if (tags.title) replace_items(tag, ItemKey::TrackTitle, std::move(*tags.title));
  if (tags.artists) apply_artists(tag, *tags.artists);
  if (tags.album) replace_items(tag, ItemKey::AlbumTitle, std::move(*tags.album));
  if (tags.year) {
    tag.remove_items(ItemKey::Year);
    tag.remove_items(ItemKey::RecordingDate);
    tag.append_item(engine::text_item(ItemKey::Year, std::to_string(*tags.year)));
    tag.append_item(engine::text_item(ItemKey::RecordingDate, std::to_string(*tags.year)));
  }
  if (tags.genre) replace_items(tag, ItemKey::Genre, std::move(*tags.genre));
  if (tags.track) apply_position(tag, *tags.track, ItemKey::TrackNumber, ItemKey::TrackTotal);
  if (tags.disc) apply_position(tag, *tags.disc, ItemKey::DiscNumber, ItemKey::DiscTotal);
  if (tags.album_artists && !tags.album_artists->empty()) {
    tag.remove_items(ItemKey::AlbumArtist);
    tag.append_item(engine::text_item(ItemKey::AlbumArtist, joined(*tags.album_artists)));
  }
  if (tags.comment) replace_items(tag, ItemKey::Comment, std::move(*tags.comment));

  if (tags.all_images) {
    apply_all_images(tag, std::move(*tags.all_images));
  } else if (tags.image) {
    apply_cover(tag, std::move(*tags.image));
  }
}

}  // namespace tagsmith
