/*
 * Helpers that read values out of decoded frames and build replacements through the frame
 * builders. Stored frames are never changed here: each result is a new frame or a copy, and the
 * caller puts it in place.
 */
#include "engine/id3v2/frame_edits.h"

#include <utility>

#include "engine/id3v2/frame_building.h"
#include "engine/id3v2/id3v2_values.h"

namespace tagsmith::engine::id3v2 {

std::optional<Frame> with_position_part(const Frame& frame, bool number_part,
                                        std::optional<std::string> part) {
  const auto* text = decoded_fields<TextFields>(frame);
  PositionText position = text ? position_of_values(text->values) : PositionText{};
  // From "3/12", a new number "4" keeps the total "12". A frame not decoded as text starts with an
  // empty number and no total.
  std::optional<std::string> number = std::move(position.number);
  std::optional<std::string> total = std::move(position.total);
  (number_part ? number : total) = std::move(part);
  auto value = position_frame_value(number, total);
  if (!value) return std::nullopt;
  return text_frame(frame.id, {std::move(*value)});
}

std::string comment_description(const TagItem& item) {
  return item.key == ItemKey::Comment ? std::string() : item.description;
}

Frame frame_of(const Id3v2Element& element, const TagItem& item, std::vector<std::string> values) {
  // Tested first, since a description on the element means a TXXX frame whatever its frame_id
  // says.
  if (!element.description.empty()) {
    return user_text_frame(std::string(element.description), std::move(values));
  }
  if (element.frame_id == "COMM") {
    return comment_frame(item.language, comment_description(item), std::move(values));
  }
  return text_frame(element.frame_id, std::move(values));
}

// An empty result can also mean that the frame was not decoded.
std::vector<std::string> values_of(const Frame& frame) {
  if (const auto* text = decoded_fields<TextFields>(frame)) return text->values;
  if (const auto* user_text = decoded_fields<UserTextFields>(frame)) return user_text->values;
  if (const auto* comment = decoded_fields<CommentFields>(frame)) return comment->values;
  return {};
}

}  // namespace tagsmith::engine::id3v2
