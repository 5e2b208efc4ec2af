// What the edits of Mp4Ilst share: the name and generic key a stored item
// atom is looked up by, and the atoms that hold generic values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generic/generic_tag.h"
#include "engine/mp4/ilst_item.h"

namespace tagsmith::engine::mp4 {

// The key text an item atom is looked up by: its name, or for a freeform
// atom "----:<mean>:<name>".
std::optional<std::string> lookup_name(const IlstItem& item);

// The generic key an intact text atom reads as (the view's rule); pairs and
// covr are handled on their own.
std::optional<ItemKey> text_key_of(const IlstItem& item);

bool is_intact_cover(const IlstItem& item);

// The data atom of a value: text and locators as UTF-8, binary data of the
// implicit type.
std::vector<uint8_t> value_atom(const ItemValue& value);
// Whether a stored data atom holds exactly what value_atom() would write
// for the value (its type and payload; its version and locale aside).
bool holds_value(const DataAtom& data, std::span<const uint8_t> payload, const ItemValue& value);

// A new atom of a write name with the given data atoms.
std::vector<uint8_t> new_atom(std::string_view write_name,
                              std::span<const std::vector<uint8_t>> data);

}  // namespace tagsmith::engine::mp4
