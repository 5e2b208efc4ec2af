// Editing an APE tag by generic key, through the key table. An edit changes
// the items of the key in place (a "Track" item that loses its number keeps
// its place with the total) or adds a new item after the others; every other
// item stays as read, bytes and flags included.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ape/ape_keys.h"
#include "engine/ape/ape_model.h"
#include "engine/generic/position_text.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

// Whether the stored key reads as the generic key: every native key of the
// key's rows, in any case ("Track" for the track total too).
bool reads_as(const ApeItem& item, ItemKey key) {
  const KeyTable& table = ape_key_table();
  return std::any_of(table.rows().begin(), table.rows().end(), [&](const KeyMapping& row) {
    return row.key == key && table.matches(row.native, item.key);
  });
}

bool is_total_key(ItemKey key) noexcept {
  return key == ItemKey::TrackTotal || key == ItemKey::DiscTotal;
}

bool is_position_key(ItemKey key) noexcept {
  return is_total_key(key) || key == ItemKey::TrackNumber || key == ItemKey::DiscNumber;
}

std::string text_of(const ApeItem& item) {
  return {item.value.begin(), item.value.end()};
}

void set_text(ApeItem& item, std::string_view text) {
  item.value.assign(text.begin(), text.end());
}

// The NUL-separated values of a text item, as the generic view reads them:
// one trailing NUL ends the last value rather than starting an empty one.
std::vector<std::string> values_of(std::string_view text) {
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  std::vector<std::string> values;
  for (size_t nul; (nul = text.find('\0')) != std::string_view::npos;) {
    values.emplace_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  values.emplace_back(text);
  return values;
}

std::string joined_values(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += '\0';
    text += values[i];
  }
  return text;
}

// A "number/total" value as its two parts, each present only when it holds
// something: "/12" has no number, "3/" and "3" no total.
struct PositionParts {
  std::optional<std::string> number;
  std::optional<std::string> total;
};

PositionParts parts_of(std::string_view value) {
  PositionText split = split_position_text(value, PositionTrim::None);
  PositionParts parts;
  if (!split.number.empty()) parts.number = std::move(split.number);
  if (split.total && !split.total->empty()) parts.total = std::move(split.total);
  return parts;
}

std::optional<std::string>& part(PositionParts& parts, bool total) {
  return total ? parts.total : parts.number;
}

// The values of a "Track" or "Disc" item without one of their parts; a value
// left with neither part goes.
std::vector<std::string> without_part(const std::vector<std::string>& values, bool total) {
  std::vector<std::string> kept;
  for (const std::string& value : values) {
    PositionParts parts = parts_of(value);
    part(parts, total).reset();
    if (auto joined = join_position_text(parts.number, parts.total)) kept.push_back(*joined);
  }
  return kept;
}

// The values with `text` as the part of the first value that lacks it, or
// as a value of its own when every value has that part.
std::vector<std::string> with_part(std::vector<std::string> values, bool total,
                                   const std::string& text) {
  for (std::string& value : values) {
    PositionParts parts = parts_of(value);
    if (part(parts, total)) continue;
    part(parts, total) = text;
    value = *join_position_text(parts.number, parts.total);
    return values;
  }
  PositionParts parts;
  part(parts, total) = text;
  values.push_back(*join_position_text(parts.number, parts.total));
  return values;
}

ApeItem text_item_named(std::string_view key, std::string_view text) {
  ApeItem item;
  item.key = std::string(key);
  item.type = ApeItemType::Text;
  set_text(item, text);
  return item;
}

}  // namespace

bool ApeTag::accepts(ItemKey key) const noexcept {
  return key != ItemKey::Unknown && ape_key_table().write_name(key).has_value();
}

void ApeTag::remove_items(ItemKey key) {
  if (key == ItemKey::Unknown) return;
  const bool total = is_total_key(key);
  std::vector<ApeItem> kept;
  kept.reserve(items_.size());
  for (ApeItem& item : items_) {
    if (!reads_as(item, key)) {
      kept.push_back(std::move(item));
      continue;
    }
    if (!is_position_key(key)) continue;
    if (item.type != ApeItemType::Text) {
      // Only text is split into number and total: the whole item reads as
      // the number, and has no total to remove.
      if (total) kept.push_back(std::move(item));
      continue;
    }
    const std::vector<std::string> values = without_part(values_of(text_of(item)), total);
    if (values.empty()) continue;
    set_text(item, joined_values(values));
    kept.push_back(std::move(item));
  }
  items_ = std::move(kept);
}

void ApeTag::append_item(const TagItem& item) {
  if (!accepts(item.key)) return;
  const std::string* text = item.text();
  if (!text) return;
  const std::string value = sanitize_utf8(*text);
  const std::string_view name = *ape_key_table().write_name(item.key);
  const auto holder = std::find_if(items_.begin(), items_.end(), [&](const ApeItem& stored) {
    return stored.type == ApeItemType::Text && ape_key_table().matches(stored.key, name);
  });

  if (is_position_key(item.key)) {
    const bool total = is_total_key(item.key);
    if (holder == items_.end()) {
      items_.push_back(text_item_named(name, joined_values(with_part({}, total, value))));
    } else {
      set_text(*holder, joined_values(with_part(values_of(text_of(*holder)), total, value)));
    }
    return;
  }
  if (holder == items_.end()) {
    items_.push_back(text_item_named(name, value));
    return;
  }
  std::string joined = text_of(*holder);
  if (!joined.empty() && joined.back() == '\0') joined.pop_back();
  joined += '\0';
  joined += value;
  set_text(*holder, joined);
}

}  // namespace tagsmith::engine
