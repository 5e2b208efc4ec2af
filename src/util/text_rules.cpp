/*
 * Parses tag text into the years, numbers and name lists that the read conversion puts in a
 * record; text breaking a rule gives no value instead of an error.
 */
#include "util/text_rules.h"

#include <limits>

#include "engine/text/white_space.h"

namespace tagsmith {

std::optional<uint32_t> year_from_text(std::string_view text) noexcept {
  text = engine::trim_leading_white_space(text);
  uint32_t year = 0;
  size_t digits = 0;
  // Stopping at four digits makes "20041" give 2004, while "998" ends with three and gives
  // nothing.
  while (digits < 4 && digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    year = year * 10 + static_cast<uint32_t>(text[digits] - '0');
    ++digits;
  }
  if (digits != 4) return std::nullopt;
  return year;
}

std::optional<uint32_t> number_from_text(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::vector<std::string> split_at_comma_space(std::string_view text) {
  constexpr std::string_view kSeparator = ", ";
  std::vector<std::string> pieces;
  for (;;) {
    const size_t at = text.find(kSeparator);
    // Without a separator `at` is npos and substr takes the whole rest, so "a, " gives "a" and "".
    pieces.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + kSeparator.size());
  }
}

}  // namespace tagsmith
