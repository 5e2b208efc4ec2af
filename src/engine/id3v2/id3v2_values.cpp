/*
 * Translates between frame values and the positions and genres of generic items, leaving the text
 * rules to shared helpers.
 */
#include "engine/id3v2/id3v2_values.h"

#include "engine/id3v2/genre_resolution.h"
#include "engine/text/white_space.h"

namespace tagsmith::engine {

PositionText position_of_values(const std::vector<std::string>& values) {
  if (values.empty()) return {};
  PositionText position = split_position_text(values.front(), PositionTrim::WhiteSpace);
  // A total in the first value wins: "3/12" followed by "9" keeps 12, while "3" followed by "12"
  // takes its total from the second value.
  if (!position.total && values.size() > 1) {
    position.total = std::string(trim_white_space(values[1]));
  }
  return position;
}

std::optional<std::string> position_frame_value(const std::optional<std::string>& number,
                                                const std::optional<std::string>& total) {
  const bool has_number = number && !number->empty();
  return join_position_text(has_number ? number : std::nullopt, total);
}

std::vector<std::string> genres_of_value(std::string_view value) {
  return id3v2::resolve_genres(value);
}

std::string genre_frame_value(std::string_view genre) {
  return std::string(genre);
}

}  // namespace tagsmith::engine
