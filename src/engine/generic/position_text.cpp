/*
 * Splits and joins the "number/total" text, keeping an absent total apart from an empty one: "3"
 * has no total, while "3/" has an empty total and joins to "3/" again.
 */
#include "engine/generic/position_text.h"

#include "engine/text/white_space.h"

namespace tagsmith::engine {

PositionText split_position_text(std::string_view text, PositionTrim trim) {
  auto part = [trim](std::string_view piece) {
    return std::string(trim == PositionTrim::WhiteSpace ? trim_white_space(piece) : piece);
  };
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {part(text), std::nullopt};
  // Only the first slash splits: "1/2/3" gives number "1" and total "2/3".
  return {part(text.substr(0, slash)), part(text.substr(slash + 1))};
}

std::optional<std::string> join_position_text(const std::optional<std::string>& number,
                                              const std::optional<std::string>& total) {
  if (!number && !total) return std::nullopt;
  std::string text = number.value_or(std::string());
  if (total) {
    text += '/';
    text += *total;
  }
  return text;
}

}  // namespace tagsmith::engine
