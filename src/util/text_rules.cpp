/*
 * Parses tag texts into years, numbers and lists without throwing on malformed text: the two
 * number parsers return nothing, and the list splitter keeps empty strings.
 */
#include "util/text_rules.h"

#include <limits>

#include "engine/text/white_space.h"

namespace tagsmith {

std::optional<uint32_t> year_from_text(std::string_view text) noexcept {
  text = engine::trim_leading_white_space(text);
  uint32_t year = 0;
  size_t digits = 0;
  while (digits < 4 && digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    year = year * 10 + static_cast<uint32_t>(text[digits] - '0');
    ++digits;
  }
  // "2024-05-01" and "20245" both give 2024; "199" stops at three digits and gives nothing.
  if (digits != 4) return std::nullopt;
  return year;
}

std::optional<uint32_t> number_from_text(std::string_view text) noexcept {
  // Only one sign is dropped: "+" alone is then empty, and "++5" fails in the loop.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so value never grows far enough to overflow 64 bits.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::vector<std::string> split_text_values(const std::vector<engine::TagItem>& items,
                                           engine::ItemKey key) {
  std::vector<std::string> values;
  for (const engine::TagItem& item : items) {
    if (item.key != key) continue;
    const std::string* text = item.text();
    // An item without text counts as empty and still adds one empty string.
    const std::string_view whole = text ? std::string_view(*text) : std::string_view();
    size_t start = 0;
    for (;;) {
      const size_t comma = whole.find(',', start);
      const std::string_view piece = whole.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      values.emplace_back(engine::trim_white_space(piece));
      // Leaving only after the last piece is stored keeps a trailing empty one: "a," gives "a" and
      // "".
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return values;
}

}  // namespace tagsmith
