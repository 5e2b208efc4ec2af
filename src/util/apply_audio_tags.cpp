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

// The key's stored elements replaced by one item per value, in the place of
// the first one (no values removes the key). A key the format cannot store
// loses its old elements and gains no new ones.
void replace_values(NativeTag& tag, ItemKey key, const std::vector<std::string>& values) {
  std::vector<engine::TagItem> items;
  items.reserve(values.size());
  for (const std::string& value : values) items.push_back(engine::text_item(key, value));
  tag.replace_items(key, items);
}

void replace_text(NativeTag& tag, ItemKey key, std::string text) {
  tag.replace_items(key, {engine::text_item(key, std::move(text))});
}

void remove_key(NativeTag& tag, ItemKey key) {
  tag.replace_items(key, {});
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
  if (position.no) replace_text(tag, number, std::to_string(*position.no));
  if (position.of) replace_text(tag, total, std::to_string(*position.of));
}

// The single-value field holds every name joined by ", ", which is what
// readers that know only that field show; the list field holds the names one
// by one, so that a name with a comma in it ("Earth, Wind & Fire") stays one
// name. One name needs no list field. An empty list changes nothing.
void apply_names(NativeTag& tag, const std::vector<std::string>& names, ItemKey single,
                 ItemKey list) {
  if (names.empty()) return;
  replace_text(tag, single, joined(names));
  replace_values(tag, list, names.size() > 1 ? names : std::vector<std::string>{});
}

// The plain comments are replaced (ID3v2 comments stored under a
// description are other notes, and stay). Where the tag held none, the
// comment read came from the field other writers use, which goes as well so
// that it does not linger beside the new one.
void apply_comment(NativeTag& tag, std::string text) {
  const bool read_from_alternate = !tag.holds(ItemKey::Comment) &&
                                   !tag.holds(ItemKey::DescribedComment) &&
                                   tag.holds(ItemKey::AlternateComment);
  replace_text(tag, ItemKey::Comment, std::move(text));
  if (read_from_alternate) remove_key(tag, ItemKey::AlternateComment);
}

// Every comment reading could give goes, so that none reads back.
void remove_comments(NativeTag& tag) {
  remove_key(tag, ItemKey::Comment);
  remove_key(tag, ItemKey::DescribedComment);
  remove_key(tag, ItemKey::AlternateComment);
}

engine::Picture picture_from(AudioImage image) {
  engine::Picture picture;
  picture.type_code = image_type_code(image.pic_type);
  if (image.mime_type) picture.mime = engine::MimeType::parse(*image.mime_type);
  picture.description = std::move(image.description);
  picture.data = std::move(image.data);
  return picture;
}

bool is_front_cover(uint32_t code) {
  return code == kFrontCoverCode;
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
  tag.remove_pictures(is_front_cover);
  engine::Picture picture;
  picture.type_code = kFrontCoverCode;
  picture.mime = cover_mime_type(image);
  picture.description = std::move(image.description);
  picture.data = std::move(image.data);
  tag.add_picture(std::move(picture), PicturePlace::First);
}

}  // namespace

void apply_audio_tags(AudioTags tags, NativeTag& tag) {
  const auto removes = [&](AudioField field) { return tags.removed.has(field); };
  if (tags.title) replace_text(tag, ItemKey::TrackTitle, std::move(*tags.title));
  if (removes(AudioField::Title)) remove_key(tag, ItemKey::TrackTitle);
  if (tags.artists) apply_names(tag, *tags.artists, ItemKey::TrackArtist, ItemKey::TrackArtists);
  if (removes(AudioField::Artists)) {
    remove_key(tag, ItemKey::TrackArtist);
    remove_key(tag, ItemKey::TrackArtists);
  }
  if (tags.album) replace_text(tag, ItemKey::AlbumTitle, std::move(*tags.album));
  if (removes(AudioField::Album)) remove_key(tag, ItemKey::AlbumTitle);
  if (tags.year) {
    replace_text(tag, ItemKey::Year, std::to_string(*tags.year));
    replace_text(tag, ItemKey::RecordingDate, std::to_string(*tags.year));
  }
  if (removes(AudioField::Year)) {
    remove_key(tag, ItemKey::Year);
    remove_key(tag, ItemKey::RecordingDate);
  }
  if (tags.genre) replace_text(tag, ItemKey::Genre, std::move(*tags.genre));
  if (removes(AudioField::Genre)) remove_key(tag, ItemKey::Genre);
  if (tags.track) apply_position(tag, *tags.track, ItemKey::TrackNumber, ItemKey::TrackTotal);
  if (removes(AudioField::Track)) {
    remove_key(tag, ItemKey::TrackNumber);
    remove_key(tag, ItemKey::TrackTotal);
  }
  if (tags.disc) apply_position(tag, *tags.disc, ItemKey::DiscNumber, ItemKey::DiscTotal);
  if (removes(AudioField::Disc)) {
    remove_key(tag, ItemKey::DiscNumber);
    remove_key(tag, ItemKey::DiscTotal);
  }
  if (tags.album_artists) {
    apply_names(tag, *tags.album_artists, ItemKey::AlbumArtist, ItemKey::AlbumArtists);
  }
  if (removes(AudioField::AlbumArtists)) {
    remove_key(tag, ItemKey::AlbumArtist);
    remove_key(tag, ItemKey::AlbumArtists);
  }
  if (tags.comment) apply_comment(tag, std::move(*tags.comment));
  if (removes(AudioField::Comment)) remove_comments(tag);

  if (removes(AudioField::AllImages)) {
    tag.remove_pictures([](uint32_t) { return true; });
  } else if (removes(AudioField::Image) && !tags.all_images) {
    tag.remove_pictures(is_front_cover);
  }
  if (tags.all_images) {
    apply_all_images(tag, std::move(*tags.all_images));
  } else if (tags.image) {
    apply_cover(tag, std::move(*tags.image));
  }
}

}  // namespace tagsmith
