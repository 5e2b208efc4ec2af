// The generic view of an APE tag.
#include <optional>
#include <string_view>

#include "engine/ape/ape_keys.h"
#include "engine/ape/ape_model.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

std::string value_text(const ApeItem& item) {
  return sanitize_utf8({reinterpret_cast<const char*>(item.value.data()), item.value.size()});
}

ItemValue generic_value(const ApeItem& item) {
  switch (item.type) {
    case ApeItemType::Text: return TextValue{value_text(item)};
    case ApeItemType::Locator: return LocatorValue{value_text(item)};
    case ApeItemType::Binary:
    case ApeItemType::Reserved: break;
  }
  return BinaryValue{item.value};
}

// The generic key of the part after the "/" of a "number/total" value.
std::optional<ItemKey> total_key_of(ItemKey number_key) noexcept {
  if (number_key == ItemKey::TrackNumber) return ItemKey::TrackTotal;
  if (number_key == ItemKey::DiscNumber) return ItemKey::DiscTotal;
  return std::nullopt;
}

TagItem known_item(ItemKey key, ItemValue value) {
  TagItem item;
  item.key = key;
  item.value = std::move(value);
  return item;
}

}  // namespace

GenericTag ApeTag::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::Ape;
  const KeyTable& table = ape_key_table();
  for (const ApeItem& stored : items_) {
    ItemValue value = generic_value(stored);
    const std::optional<ItemKey> key = table.key_for(stored.key);
    if (!key) {
      TagItem item;
      item.key = ItemKey::Unknown;
      item.unknown_key = stored.key;
      item.value = std::move(value);
      tag.items.push_back(std::move(item));
      continue;
    }
    const auto total_key = total_key_of(*key);
    const auto* text = std::get_if<TextValue>(&value);
    if (total_key && text) {
      // Split at the first "/" as stored: white space stays where it is.
      const std::string_view whole = text->text;
      const size_t slash = whole.find('/');
      tag.items.push_back(text_item(*key, std::string(whole.substr(0, slash))));
      if (slash != std::string_view::npos) {
        tag.items.push_back(text_item(*total_key, std::string(whole.substr(slash + 1))));
      }
      continue;
    }
    tag.items.push_back(known_item(*key, std::move(value)));
  }
  return tag;
}

}  // namespace tagsmith::engine
