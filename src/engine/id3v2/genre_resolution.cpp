/*
 * Turns the text of a genre value into genre names. resolve_genres peels leading parenthesised
 * references off the front one by one and passes each, and then the remaining text, to
 * resolve_genre, which looks up a code or number and otherwise returns its input.
 */
#include "engine/id3v2/genre_resolution.h"

#include <optional>

#include "engine/generic/genres.h"

namespace tagsmith::engine::id3v2 {
namespace {

// The genre number of a text of one to three ASCII digits after an optional "+".
std::optional<size_t> genre_number(std::string_view text) noexcept {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  size_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // At most three digits reach this point, so the number stays within 999 and cannot overflow.
    number = number * 10 + static_cast<size_t>(c - '0');
  }
  return number;
}

// Whether the text between parentheses is a reference rather than words.
bool is_reference(std::string_view inner) noexcept {
  if (inner == "RX" || inner == "CR") return true;
  if (inner.starts_with('+')) inner.remove_prefix(1);
  if (inner.empty()) return false;
  // Digits of any length count as a reference here, while genre_number takes three at most:
  // "(1234)" loses its parentheses and gives "1234".
  for (char c : inner) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string resolve_genre(std::string_view genre) {
  if (genre == "RX") return "Remix";
  if (genre == "CR") return "Cover";
  if (auto number = genre_number(genre)) {
    if (auto name = genre_name(*number)) return std::string(*name);
  }
  return std::string(genre);
}

std::vector<std::string> resolve_genres(std::string_view value) {
  std::vector<std::string> genres;
  while (value.starts_with('(')) {
    if (value.starts_with("((")) {
      value.remove_prefix(1);
      break;
    }
    const size_t close = value.find(')');
    if (close == std::string_view::npos) break;
    const std::string_view inner = value.substr(1, close - 1);
    if (!is_reference(inner)) break;
    genres.push_back(resolve_genre(inner));
    value.remove_prefix(close + 1);
  }
  // "(17)" leaves no text and adds nothing more, but an empty value still gives one empty genre,
  // so the result has at least one entry.
  if (!value.empty() || genres.empty()) genres.push_back(resolve_genre(value));
  return genres;
}

}  // namespace tagsmith::engine::id3v2
