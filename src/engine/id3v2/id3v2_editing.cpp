// Editing an ID3v2 tag by generic key. Frames that an edit makes or changes
// are rebuilt as ID3v2.4 frames (frame_building.h); every other frame stays
// as read.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/id3v2/frame_building.h"
#include "engine/id3v2/frame_conversion.h"
#include "engine/id3v2/frame_edits.h"
#include "engine/id3v2/id3v2_keys.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/id3v2_values.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine {
namespace {

using id3v2::Frame;

using id3v2::comment_description;
using id3v2::decoded_fields;
using id3v2::frame_of;
using id3v2::values_of;
using id3v2::with_position_part;

// The frame that an item of the element joins as one more value: ID3v2.4
// allows one text frame per ID, one TXXX frame per description and one COMM
// frame per language and description.
Frame* frame_holding(std::vector<Frame>& frames, const Id3v2Element& element, const TagItem& item) {
  for (Frame& frame : frames) {
    if (frame.id != element.frame_id) continue;
    if (!element.description.empty()) {
      const auto* user_text = decoded_fields<id3v2::UserTextFields>(frame);
      if (user_text && ascii_iequals(user_text->description, element.description)) return &frame;
    } else if (element.frame_id == "COMM") {
      const auto* comment = decoded_fields<id3v2::CommentFields>(frame);
      if (comment && comment->language == item.language &&
          comment->description == comment_description(item)) {
        return &frame;
      }
    } else if (decoded_fields<id3v2::TextFields>(frame)) {
      return &frame;
    }
  }
  return nullptr;
}

// The same frame kind again with its identity as stored (the TXXX
// description in its stored case) and other values.
Frame rebuilt(const Frame& frame, const Id3v2Element& element, const TagItem& item,
              std::vector<std::string> values) {
  if (const auto* user_text = decoded_fields<id3v2::UserTextFields>(frame)) {
    return id3v2::user_text_frame(user_text->description, std::move(values));
  }
  return frame_of(element, item, std::move(values));
}

}  // namespace

bool Id3v2Tag::accepts(ItemKey key) const noexcept {
  // A described comment is read and removed, never written: its item's
  // description would decide whether it reads back as that key at all.
  if (key == ItemKey::Unknown || key == ItemKey::DescribedComment) return false;
  return id3v2_key_table().write_name(key).has_value();
}

void Id3v2Tag::remove_items(ItemKey key) {
  const std::vector<size_t> indexes = frames_reading_as(key);
  // From the back, so that the indexes still to visit stay valid.
  for (auto at = indexes.rbegin(); at != indexes.rend(); ++at) {
    Frame& frame = frames_[*at];
    if (auto keys = id3v2_position_keys(frame.id);
        keys && decoded_fields<id3v2::TextFields>(frame)) {
      if (auto rest = with_position_part(frame, key == keys->number, std::nullopt)) {
        frame = std::move(*rest);
        continue;
      }
    }
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(*at));
  }
}

void Id3v2Tag::append_item(const TagItem& item) {
  if (!accepts(item.key)) return;
  const std::string* text = item.text();
  if (!text) return;
  const Id3v2Element element = id3v2_elements_for(item.key).front();

  // A position frame holds one number and one total: the item fills its part
  // of the first one, replacing what that part held.
  if (auto keys = id3v2_position_keys(element.frame_id)) {
    const bool number_part = item.key == keys->number;
    for (Frame& frame : frames_) {
      if (frame.id != element.frame_id || !decoded_fields<id3v2::TextFields>(frame)) continue;
      if (auto changed = with_position_part(frame, number_part, *text)) frame = std::move(*changed);
      return;
    }
    Frame empty = id3v2::text_frame(element.frame_id, {});
    if (auto made = with_position_part(empty, number_part, *text)) {
      frames_.push_back(std::move(*made));
    }
    return;
  }

  std::string value = item.key == ItemKey::Genre ? genre_frame_value(*text) : *text;
  if (Frame* holder = frame_holding(frames_, element, item)) {
    std::vector<std::string> values = values_of(*holder);
    values.push_back(std::move(value));
    *holder = rebuilt(*holder, element, item, std::move(values));
    return;
  }
  frames_.push_back(frame_of(element, item, {std::move(value)}));
}

void Id3v2Tag::remove_pictures(const std::function<bool(uint32_t type_code)>& which) {
  std::erase_if(frames_, [&](const Frame& frame) {
    const auto* picture = decoded_fields<id3v2::PictureFields>(frame);
    return frame.id == "APIC" && picture && which(picture->picture_type);
  });
}

void Id3v2Tag::add_picture(Picture picture, PicturePlace place) {
  const auto is_picture = [](const Frame& frame) { return frame.id == "APIC"; };
  Frame frame = id3v2::picture_frame(picture);
  if (place == PicturePlace::First) {
    frames_.insert(std::find_if(frames_.begin(), frames_.end(), is_picture), std::move(frame));
    return;
  }
  const auto last = std::find_if(frames_.rbegin(), frames_.rend(), is_picture);
  frames_.insert(last == frames_.rend() ? frames_.end() : last.base(), std::move(frame));
}

bool Id3v2Tag::is_empty() const noexcept {
  return std::none_of(frames_.begin(), frames_.end(),
                      [](const Frame& frame) { return id3v2::is_written(frame); });
}

}  // namespace tagsmith::engine
