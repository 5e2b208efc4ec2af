/*
 * Translates between stored ilst items and generic keys and values. For reading, an item's name is
 * worked out first and then mapped to a generic key, with no result when either step fails. For
 * writing, one private helper picks the type code and payload of a value, and both building a data
 * atom and comparing a stored one go through it, so the two agree.
 */
#include "engine/mp4/item_values.h"

#include <algorithm>

#include "engine/mp4/item_atoms.h"
#include "engine/mp4/mp4_keys.h"
#include "engine/mp4/number_pair.h"

namespace tagsmith::engine::mp4 {
namespace {

// The type code and payload value_atom() writes for a value.
struct Stored {
  uint32_t type_code;
  // Borrowed from the ItemValue, not copied: the value must outlive this struct.
  std::span<const uint8_t> payload;
};

Stored stored_form(const ItemValue& value) {
  if (const auto* text = std::get_if<TextValue>(&value)) {
    return {data_type::kUtf8,
            {reinterpret_cast<const uint8_t*>(text->text.data()), text->text.size()}};
  }
  if (const auto* url = std::get_if<LocatorValue>(&value)) {
    return {data_type::kUtf8, {reinterpret_cast<const uint8_t*>(url->url.data()), url->url.size()}};
  }
  return {data_type::kImplicit, std::get<BinaryValue>(value).bytes};
}

}  // namespace

std::optional<std::string> lookup_name(const IlstItem& item) {
  if (!item.is_freeform()) return std::string(fourcc_bytes(item.type()));
  // A freeform atom lacking either part has no name, so text_key_of() gives no key for it.
  if (!item.mean || !item.name) return std::nullopt;
  return freeform_key(*item.mean, *item.name);
}

std::optional<ItemKey> text_key_of(const IlstItem& item) {
  if (!item.intact || pair_keys(item.type()) || item.type() == box::kCoverArt) {
    return std::nullopt;
  }
  const auto name = lookup_name(item);
  if (!name) return std::nullopt;
  return key_for_name(*name);
}

bool is_intact_cover(const IlstItem& item) {
  return item.intact && item.type() == box::kCoverArt;
}

std::vector<uint8_t> value_atom(const ItemValue& value) {
  const Stored form = stored_form(value);
  return data_atom(form.type_code, form.payload);
}

bool holds_value(const DataAtom& data, std::span<const uint8_t> payload, const ItemValue& value) {
  const Stored form = stored_form(value);
  // Equal bytes are not enough: "abc" stored with the implicit type does not match the text "abc".
  return data.type_code == form.type_code && std::ranges::equal(payload, form.payload);
}

std::vector<uint8_t> new_atom(std::string_view write_name,
                              std::span<const std::vector<uint8_t>> data) {
  if (auto freeform = split_freeform_key(write_name)) {
    return freeform_atom(freeform->mean, freeform->name, data);
  }
  // A name that does not split as a freeform key must have at least four bytes: the first four
  // become the atom type, and later ones are ignored.
  return item_atom(fourcc_at({reinterpret_cast<const uint8_t*>(write_name.data()), 4}), data);
}

}  // namespace tagsmith::engine::mp4
