// The generic view of an APE tag.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ape/ape_keys.h"
#include "engine/ape/ape_model.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

// How many values past the first of each item a tag's view holds at most:
// a value of NUL bytes alone must not make an item per byte.
constexpr size_t kMaxExtraValuesPerTag = size_t{1} << 16;

std::string value_text(const ApeItem& item) {
  return sanitize_utf8({reinterpret_cast<const char*>(item.value.data()), item.value.size()});
}

// APEv2 separates the values of one text item with NUL, as ID3v2.4 does: one
// trailing NUL ends the last value rather than starting an empty one.
std::vector<std::string> text_values(std::string_view text, size_t& extra_budget) {
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  std::vector<std::string> values;
  for (;;) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos || extra_budget == 0) {
      values.emplace_back(text);
      return values;
    }
    values.emplace_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
    --extra_budget;
  }
}

// The generic key of the part after the "/" of a "number/total" value.
std::optional<ItemKey> total_key_of(ItemKey number_key) noexcept {
  if (number_key == ItemKey::TrackNumber) return ItemKey::TrackTotal;
  if (number_key == ItemKey::DiscNumber) return ItemKey::DiscTotal;
  return std::nullopt;
}

TagItem item_of(std::optional<ItemKey> key, const std::string& stored_key, ItemValue value) {
  TagItem item;
  item.key = key.value_or(ItemKey::Unknown);
  if (!key) item.unknown_key = stored_key;
  item.value = std::move(value);
  return item;
}

// One text value of an item: "Track" and "Disc" split at the first "/" as
// stored (white space stays where it is).
void add_text(GenericTag& tag, std::optional<ItemKey> key, const std::string& stored_key,
              std::string text) {
  const auto total_key = key ? total_key_of(*key) : std::nullopt;
  if (!total_key) {
    tag.items.push_back(item_of(key, stored_key, TextValue{std::move(text)}));
    return;
  }
  const size_t slash = text.find('/');
  tag.items.push_back(text_item(*key, text.substr(0, slash)));
  if (slash != std::string::npos)
    tag.items.push_back(text_item(*total_key, text.substr(slash + 1)));
}

}  // namespace

GenericTag ApeTag::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::Ape;
  const KeyTable& table = ape_key_table();
  size_t extra_budget = kMaxExtraValuesPerTag;
  for (const ApeItem& stored : items_) {
    const std::optional<ItemKey> key = table.key_for(stored.key);
    switch (stored.type) {
      case ApeItemType::Text:
        for (std::string& text : text_values(value_text(stored), extra_budget)) {
          add_text(tag, key, stored.key, std::move(text));
        }
        break;
      case ApeItemType::Locator:
        tag.items.push_back(item_of(key, stored.key, LocatorValue{value_text(stored)}));
        break;
      case ApeItemType::Binary:
      case ApeItemType::Reserved:
        tag.items.push_back(item_of(key, stored.key, BinaryValue{stored.value}));
        break;
    }
  }
  return tag;
}

}  // namespace tagsmith::engine
