// Replacing a key's frames by generic key, in place: the frames that read as
// the key give way to one frame holding all the new values (COMM: one per
// language), put where the first of them was, so that the same values
// written twice give the same frames in the same order.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/id3v2/frame_building.h"
#include "engine/id3v2/frame_edits.h"
#include "engine/id3v2/id3v2_keys.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/id3v2_values.h"

namespace tagsmith::engine {
namespace {

using id3v2::decoded_fields;
using id3v2::Frame;

// The text of the first text item, if any.
std::optional<std::string> first_text(const std::vector<TagItem>& items) {
  for (const TagItem& item : items) {
    if (const std::string* text = item.text()) return *text;
  }
  return std::nullopt;
}

// The frames that hold the text items of the key: one for all their values,
// but one COMM frame per language (in the order the languages first come).
// A TXXX frame keeps the description of the frame it replaces, in its case.
std::vector<Frame> frames_for(Id3v2Element element, ItemKey key, const std::vector<TagItem>& items,
                              const Frame* replaced) {
  const auto* user_text = replaced ? decoded_fields<id3v2::UserTextFields>(*replaced) : nullptr;
  if (user_text && !element.description.empty()) element.description = user_text->description;

  struct Group {
    const TagItem* first;
    std::vector<std::string> values;
  };
  std::vector<Group> groups;
  for (const TagItem& item : items) {
    const std::string* text = item.text();
    if (!text) continue;
    std::string value = key == ItemKey::Genre ? genre_frame_value(*text) : *text;
    Group* group = nullptr;
    for (Group& each : groups) {
      if (element.frame_id != "COMM" || each.first->language == item.language) group = &each;
    }
    if (group) {
      group->values.push_back(std::move(value));
    } else {
      groups.push_back({&item, {std::move(value)}});
    }
  }
  std::vector<Frame> frames;
  for (Group& group : groups) {
    TagItem identity = *group.first;
    identity.key = key;
    frames.push_back(id3v2::frame_of(element, identity, std::move(group.values)));
  }
  return frames;
}

// Whether the stored frame already says what the new one would: then it
// stays as stored, bytes and all.
bool says_the_same(const Frame& stored, const Frame& made) {
  if (stored.id != made.id || stored.state != id3v2::FrameState::Decoded) return false;
  if (const auto* text = std::get_if<id3v2::TextFields>(&stored.fields)) {
    const auto* other = std::get_if<id3v2::TextFields>(&made.fields);
    return other && text->values == other->values;
  }
  if (const auto* user_text = std::get_if<id3v2::UserTextFields>(&stored.fields)) {
    const auto* other = std::get_if<id3v2::UserTextFields>(&made.fields);
    return other && user_text->description == other->description &&
           user_text->values == other->values;
  }
  if (const auto* comment = std::get_if<id3v2::CommentFields>(&stored.fields)) {
    const auto* other = std::get_if<id3v2::CommentFields>(&made.fields);
    return other && comment->language == other->language &&
           comment->description == other->description && comment->values == other->values;
  }
  return false;
}

}  // namespace

void Id3v2Tag::replace_items(ItemKey key, const std::vector<TagItem>& items) {
  const std::vector<Id3v2Element> elements = id3v2_elements_for(key);
  if (elements.empty()) return;  // no frame reads as the key, none is written
  const bool accepted = accepts(key);
  const std::vector<size_t> indexes = frames_reading_as(key);

  // A position frame holds the other part too: the first one takes the new
  // part where it is (one value: the first); the others lose theirs.
  if (const auto keys = id3v2_position_keys(elements.front().frame_id)) {
    const bool number_part = key == keys->number;
    const std::optional<std::string> text = accepted ? first_text(items) : std::nullopt;
    if (!text) return remove_items(key);
    for (auto at = indexes.rbegin(); at != indexes.rend(); ++at) {
      Frame& frame = frames_[*at];
      const bool first = at + 1 == indexes.rend();
      std::optional<std::string> part = first ? text : std::nullopt;
      if (first) {
        const auto* stored = decoded_fields<id3v2::TextFields>(frame);
        const PositionText position = stored ? position_of_values(stored->values) : PositionText{};
        if (stored && (number_part ? position.number : position.total) == part) continue;
      }
      if (auto changed = id3v2::with_position_part(frame, number_part, std::move(part))) {
        frame = std::move(*changed);
      } else {
        frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(*at));
      }
    }
    if (indexes.empty()) append_item(text_item(key, *text));
    return;
  }

  const Frame* first_replaced = indexes.empty() ? nullptr : &frames_[indexes.front()];
  std::vector<Frame> made =
      accepted ? frames_for(elements.front(), key, items, first_replaced) : std::vector<Frame>{};
  if (indexes.size() == 1 && made.size() == 1) {
    if (says_the_same(*first_replaced, made.front())) return;
    id3v2::keep_terminator(*first_replaced, made.front());
  }
  const size_t place = indexes.empty() ? frames_.size() : indexes.front();
  for (auto at = indexes.rbegin(); at != indexes.rend(); ++at) {
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  frames_.insert(frames_.begin() + static_cast<std::ptrdiff_t>(place),
                 std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

}  // namespace tagsmith::engine
