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

// Calls `each` with every NUL-separated value of a text item, as the
// generic view reads them: one trailing NUL ends the last value rather than
// starting an empty one. (The values are walked, never all held at once: a
// value of NULs alone would otherwise cost a string per byte.)
template <class Each>
void for_each_value(std::string_view text, Each&& each) {
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  for (;;) {
    const size_t nul = text.find('\0');
    each(text.substr(0, nul));
    if (nul == std::string_view::npos) return;
    text.remove_prefix(nul + 1);
  }
}

void add_value(std::string& text, bool& first, std::string_view value) {
  if (!first) text += '\0';
  text += value;
  first = false;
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
// left with neither part goes, and nullopt is left when all of them go.
std::optional<std::string> without_part(std::string_view text, bool total) {
  std::string kept;
  bool first = true;
  for_each_value(text, [&](std::string_view value) {
    PositionParts parts = parts_of(value);
    part(parts, total).reset();
    if (auto joined = join_position_text(parts.number, parts.total)) {
      add_value(kept, first, *joined);
    }
  });
  if (first) return std::nullopt;
  return kept;
}

// The values with `part_text` as the part of the first value that lacks
// it, or as a value of its own after them when every value has that part.
std::string with_part(std::string_view text, bool total, const std::string& part_text) {
  std::string out;
  bool first = true;
  bool placed = false;
  for_each_value(text, [&](std::string_view value) {
    PositionParts parts = parts_of(value);
    if (placed || part(parts, total)) {
      add_value(out, first, value);
      return;
    }
    part(parts, total) = part_text;
    add_value(out, first, *join_position_text(parts.number, parts.total));
    placed = true;
  });
  if (!placed) {
    PositionParts parts;
    part(parts, total) = part_text;
    add_value(out, first, *join_position_text(parts.number, parts.total));
  }
  return out;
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
    const std::optional<std::string> left = without_part(text_of(item), total);
    if (!left) continue;
    set_text(item, *left);
    kept.push_back(std::move(item));
  }
  items_ = std::move(kept);
}

void ApeTag::replace_items(ItemKey key, const std::vector<TagItem>& items) {
  if (key == ItemKey::Unknown) return;
  const auto first = std::find_if(items_.begin(), items_.end(),
                                  [&](const ApeItem& item) { return reads_as(item, key); });
  const auto place = static_cast<size_t>(first - items_.begin());
  if (is_position_key(key)) {
    // "Track" and "Disc" keep their place: the other part stays in the item,
    // which takes the new part as a fresh append would.
    remove_items(key);
    const size_t kept = items_.size();
    for (const TagItem& item : items) {
      if (item.key == key) append_item(item);
    }
    // A new item (the old one held nothing else) goes where the old one was.
    if (items_.size() > kept && place < kept) {
      std::rotate(items_.begin() + static_cast<std::ptrdiff_t>(place),
                  items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
    }
    return;
  }
  std::erase_if(items_, [&](const ApeItem& item) { return reads_as(item, key); });
  if (!accepts(key)) return;
  std::string text;
  bool none = true;
  for (const TagItem& item : items) {
    const std::string* value = item.text();
    if (item.key != key || !value) continue;
    add_value(text, none, sanitize_utf8(*value));
  }
  if (none) return;
  // An empty last value needs a NUL of its own: one trailing NUL only ends
  // the value before it.
  if (!text.empty() && text.back() == '\0') text += '\0';
  const auto at = items_.begin() + static_cast<std::ptrdiff_t>(std::min(place, items_.size()));
  items_.insert(at, text_item_named(*ape_key_table().write_name(key), text));
}

bool ApeTag::holds(ItemKey key) const {
  if (key == ItemKey::Unknown) {
    return std::any_of(items_.begin(), items_.end(),
                       [](const ApeItem& item) { return !ape_key_table().key_for(item.key); });
  }
  return std::any_of(items_.begin(), items_.end(), [&](const ApeItem& item) {
    if (!reads_as(item, key)) return false;
    // Only a text value with a "/" gives a total.
    if (!is_total_key(key)) return true;
    return item.type == ApeItemType::Text &&
           std::find(item.value.begin(), item.value.end(), '/') != item.value.end();
  });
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
      items_.push_back(text_item_named(name, with_part("", total, value)));
    } else {
      set_text(*holder, with_part(text_of(*holder), total, value));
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
