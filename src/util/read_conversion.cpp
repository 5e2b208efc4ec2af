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

// The text of every item of the key, in tag order; a value that is no text
// counts as the empty text.
std::vector<std::string> texts_of(const engine::GenericTag& tag, ItemKey key) {
  std::vector<std::string> texts;
  for (const engine::TagItem& item : tag.items) {
    if (item.key != key) continue;
    const std::string* text = item.text();
    texts.push_back(text ? *text : std::string());
  }
  return texts;
}

// Names are stored as a list field with one value per name (TXXX ARTISTS,
// ARTISTS, "Artists", the iTunes ARTISTS atom) and, for readers that know no
// list, as the single-value field (TPE1, ARTIST, ...). The list decides when
// there is one; otherwise each single-value item is one name. Neither is
// split at commas: "Earth, Wind & Fire" is one name.
std::vector<std::string> names_field(const engine::GenericTag& tag, ItemKey single, ItemKey list) {
  std::vector<std::string> names = texts_of(tag, list);
  return names.empty() ? texts_of(tag, single) : names;
}

// Earlier versions stored several artists as the first one in the
// single-value field and all of them joined by ", " as one list value; such
// a value is split again when it starts with the single-value field's text.
std::vector<std::string> artists_field(const engine::GenericTag& tag) {
  const std::vector<std::string> listed = texts_of(tag, ItemKey::TrackArtists);
  if (listed.empty()) return texts_of(tag, ItemKey::TrackArtist);
  const std::string* single = first_text(tag, ItemKey::TrackArtist);
  if (listed.size() == 1 && single) {
    std::vector<std::string> pieces = split_at_comma_space(listed.front());
    if (pieces.size() > 1 && pieces.front() == *single) return pieces;
  }
  return listed;
}

// The plain comment; without one, a comment stored under a description;
// without that, the field other writers put the comment in.
std::optional<std::string> comment_field(const engine::GenericTag& tag) {
  for (ItemKey key : {ItemKey::Comment, ItemKey::DescribedComment, ItemKey::AlternateComment}) {
    if (tag.first(key)) return text_field(tag, key);
  }
  return std::nullopt;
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
  tags.album_artists = names_field(tag, ItemKey::AlbumArtist, ItemKey::AlbumArtists);
  tags.comment = comment_field(tag);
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
