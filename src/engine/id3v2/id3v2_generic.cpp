// The generic view of an ID3v2 tag: items and pictures in frame order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/id3v2/frame_items.h"
#include "engine/id3v2/id3v2_keys.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/id3v2_values.h"

namespace tagsmith::engine {
namespace {

using id3v2::Frame;

// With a key, key_text is dropped; without one, item.key keeps its default and the text is kept in
// unknown_key, so the value stays traceable to its frame.
TagItem item_for(std::optional<ItemKey> key, std::string_view key_text, ItemValue value) {
  TagItem item;
  if (key) {
    item.key = *key;
  } else {
    item.unknown_key = std::string(key_text);
  }
  item.value = std::move(value);
  return item;
}

// "3/12" (or "3" NUL "12") gives a number and a total, each trimmed; "3" a
// number alone; "/12" an empty number and the total.
void add_position(GenericTag& tag, const std::vector<std::string>& values, PositionKeys keys) {
  if (values.empty()) return;
  PositionText position = position_of_values(values);
  // The number item is added even when its text is empty, and before the total; the total gets an
  // item only when the value has one.
  tag.items.push_back(text_item(keys.number, std::move(position.number)));
  if (position.total) tag.items.push_back(text_item(keys.total, std::move(*position.total)));
}

void add_text_frame(GenericTag& tag, const Frame& frame, const id3v2::TextFields& fields) {
  // Frames that hold two keys, TRCK and TPOS, must be caught before the lookup below, which yields
  // a single key per frame ID and would lose the total.
  if (auto keys = id3v2_position_keys(frame.id)) return add_position(tag, fields.values, *keys);
  const std::optional<ItemKey> key = id3v2_key_for_frame(frame.id);
  for (const std::string& value : fields.values) {
    if (key == ItemKey::Genre) {
      // One stored value can name several genres, and each becomes an item of its own; a value of
      // another frame gives exactly one item.
      for (std::string& genre : genres_of_value(value)) {
        tag.items.push_back(text_item(ItemKey::Genre, std::move(genre)));
      }
    } else {
      tag.items.push_back(item_for(key, frame.id, TextValue{value}));
    }
  }
}

void add_user_text_frame(GenericTag& tag, const Frame& frame, const id3v2::UserTextFields& fields) {
  // Only a TXXX frame maps by its description: not ID3v2.2's TXX read without
  // the implicit conversions.
  const std::optional<ItemKey> key =
      frame.id == "TXXX" ? id3v2_key_for_user_text(fields.description) : std::nullopt;
  for (const std::string& value : fields.values) {
    TagItem item = item_for(key, frame.id, TextValue{value});
    // Every value repeats the description, since items of one frame are not linked otherwise. For
    // an unmapped TXXX frame, unknown_key holds just the frame ID, so the description is what
    // tells two such items apart.
    item.description = fields.description;
    tag.items.push_back(std::move(item));
  }
}

void add_comment_frame(GenericTag& tag, const Frame& frame, const id3v2::CommentFields& fields) {
  // iTunes keeps its volume and gapless figures in COMM frames (iTunNORM,
  // iTunSMPB, ...): they read as frames of unknown meaning, not as comments.
  const std::optional<ItemKey> key = id3v2_comment_key(fields.description);
  for (const std::string& value : fields.values) {
    TagItem item = item_for(key, frame.id, TextValue{value});
    item.language = fields.language;
    item.description = fields.description;
    tag.items.push_back(std::move(item));
  }
}

void add_frame_picture(GenericTag& tag, const Frame& frame, const id3v2::PictureFields& fields) {
  Picture picture;
  picture.type_code = fields.picture_type;
  // An empty MIME type or description is not passed on; the picture's member keeps its default
  // instead.
  if (!fields.mime.empty()) picture.mime = MimeType::parse(fields.mime);
  if (!fields.description.empty()) picture.description = fields.description;
  // This slice shares the content's buffer and starts at the data offset of the picture fields, so
  // the image bytes are not copied here.
  picture.data = frame.picture_data();
  tag.pictures.push_back(std::move(picture));
}

}  // namespace

namespace id3v2 {

void add_frame_items(GenericTag& tag, const Frame& frame, bool with_pictures) {
  if (frame.state != FrameState::Decoded) return;
  if (const auto* text = std::get_if<TextFields>(&frame.fields)) {
    add_text_frame(tag, frame, *text);
  } else if (const auto* user_text = std::get_if<UserTextFields>(&frame.fields)) {
    add_user_text_frame(tag, frame, *user_text);
  } else if (const auto* comment = std::get_if<CommentFields>(&frame.fields)) {
    add_comment_frame(tag, frame, *comment);
  } else if (const auto* url = std::get_if<UrlFields>(&frame.fields)) {
    tag.items.push_back(item_for(id3v2_key_for_frame(frame.id), frame.id, LocatorValue{url->url}));
  } else if (const auto* user_url = std::get_if<UserUrlFields>(&frame.fields)) {
    TagItem item = item_for(std::nullopt, frame.id, LocatorValue{user_url->url});
    item.description = user_url->description;
    tag.items.push_back(std::move(item));
  } else if (const auto* picture = std::get_if<PictureFields>(&frame.fields)) {
    if (with_pictures) add_frame_picture(tag, frame, *picture);
  }
}

}  // namespace id3v2

GenericTag Id3v2Tag::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::Id3v2;
  for (const Frame& frame : frames_) id3v2::add_frame_items(tag, frame, pictures_read_);
  return tag;
}

bool Id3v2Tag::holds(ItemKey key) const {
  // Only the frames that may read as the key are looked at, each as the view
  // reads it (a frame without values gives no item).
  for (size_t index : frames_reading_as(key)) {
    GenericTag items;
    id3v2::add_frame_items(items, frames_[index], false);
    if (items.first(key)) return true;
  }
  return false;
}

}  // namespace tagsmith::engine
