#include "util/read_conversion.h"

#include <algorithm>

#include "util/text_rules.h"

namespace tagsmith {
namespace {

using engine::ItemKey;

// The text of the first item of the key; nothing when that item is no text.
const std::string* first_text(const engine::GenericTag& tag, ItemKey key) {
  const engine::TagItem* item = tag.first(key);
  return item ? item->text() : nullptr;
}

std::optional<std::string> text_field(const engine::GenericTag& tag, ItemKey key) {
  if (const std::string* text = first_text(tag, key)) return *text;
  return std::nullopt;
}

std::optional<uint32_t> number_field(const engine::GenericTag& tag, ItemKey key) {
  if (const std::string* text = first_text(tag, key)) return number_from_text(*text);
  return std::nullopt;
}

std::optional<ApiPosition> position_field(const engine::GenericTag& tag, ItemKey number,
                                          ItemKey total) {
  ApiPosition position{number_field(tag, number), number_field(tag, total)};
  if (!position.no && !position.of) return std::nullopt;
  return position;
}

// The year item decides when it is text, even if it holds no year; only a
// missing or non-text year item lets the recording date speak.
std::optional<uint32_t> year_field(const engine::GenericTag& tag) {
  if (const std::string* year = first_text(tag, ItemKey::Year)) return year_from_text(*year);
  if (const std::string* date = first_text(tag, ItemKey::RecordingDate)) {
    return year_from_text(*date);
  }
  return std::nullopt;
}

// The track-artists items decide when there is one, by the list rule. Most
// taggers write only the single track-artist item (TPE1, ARTIST, "Artist",
// ©ART); then each of those items is one artist, its text as it stands: a
// single name such as "Earth, Wind & Fire" holds a comma.
std::vector<std::string> artists_field(const engine::GenericTag& tag) {
  if (tag.first(ItemKey::TrackArtists)) return split_text_values(tag.items, ItemKey::TrackArtists);
  std::vector<std::string> artists;
  for (const engine::TagItem& item : tag.items) {
    if (item.key != ItemKey::TrackArtist) continue;
    const std::string* text = item.text();
    artists.push_back(text ? *text : std::string());
  }
  return artists;
}

}  // namespace

AudioImage audio_image_from_picture(engine::Picture picture) {
  AudioImage image;
  image.data = std::move(picture.data);
  image.pic_type = image_type_from_code(picture.type_code);
  if (picture.mime) image.mime_type = std::string(picture.mime->name());
  image.description = std::move(picture.description);
  return image;
}

AudioTags audio_tags_from_tag(engine::GenericTag tag) {
  AudioTags tags;
  tags.title = text_field(tag, ItemKey::TrackTitle);
  tags.artists = artists_field(tag);
  tags.album = text_field(tag, ItemKey::AlbumTitle);
  tags.year = year_field(tag);
  tags.genre = text_field(tag, ItemKey::Genre);
  tags.track = position_field(tag, ItemKey::TrackNumber, ItemKey::TrackTotal);
  tags.album_artists = split_text_values(tag.items, ItemKey::AlbumArtist);
  tags.comment = text_field(tag, ItemKey::Comment);
  tags.disc = position_field(tag, ItemKey::DiscNumber, ItemKey::DiscTotal);

  if (!tag.pictures.empty()) {
    std::vector<AudioImage> images;
    images.reserve(tag.pictures.size());
    for (engine::Picture& picture : tag.pictures) {
      images.push_back(audio_image_from_picture(std::move(picture)));
    }
    std::stable_partition(images.begin(), images.end(), [](const AudioImage& image) {
      return image.pic_type == ApiAudioImageType::CoverFront;
    });
    if (images.front().pic_type == ApiAudioImageType::CoverFront) tags.image = images.front();
    tags.all_images = std::move(images);
  }
  return tags;
}

}  // namespace tagsmith
