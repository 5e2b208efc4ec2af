// Mp4Ilst::replace_items and holds: a key's atom replaced where it stands.
#include <algorithm>

#include "engine/generic/genres.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/item_atoms.h"
#include "engine/mp4/item_values.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_keys.h"

namespace tagsmith::engine {
namespace {

using mp4::IlstItem;

// gnre as the view reads it: an ID3v1 genre number plus one.
bool holds_genre_number(const Mp4Ilst& tag, const IlstItem& item) {
  return std::ranges::any_of(item.data, [&](const mp4::DataAtom& data) {
    const auto payload = tag.bytes(data.payload);
    return payload.size() >= 2 && payload[1] != 0 && genre_name(size_t{payload[1]} - 1);
  });
}

}  // namespace

void Mp4Ilst::replace_items(ItemKey key, const std::vector<TagItem>& items) {
  if (mp4::pair_slot(key)) {
    if (items.empty() || !replace_pair_part(key, items.front())) {
      NativeTag::replace_items(key, items);
      return;
    }
    for (size_t i = 1; i < items.size(); ++i) append_item(items[i]);
    return;
  }
  const auto write_name = mp4::key_table().write_name(key);
  std::optional<size_t> first;
  for (size_t i = 0; i < items_.size() && !first; ++i) {
    if (mp4::text_key_of(items_[i]) == key) first = i;
  }
  if (first) {
    for (size_t i = items_.size(); i-- > *first + 1;) {
      if (mp4::text_key_of(items_[i]) == key) erase_item(i);
    }
  }
  if (!write_name || items.empty()) {
    if (first) erase_item(*first);
    return;
  }
  if (!first) {
    std::vector<std::vector<uint8_t>> data;
    for (const TagItem& item : items) data.push_back(mp4::value_atom(item.value));
    store_atom(append_position(), mp4::new_atom(*write_name, data), true);
    return;
  }
  std::vector<uint8_t> atom = with_values(*first, *write_name, items);
  const IlstItem& stored = items_[*first];
  if (!std::ranges::equal(atom, bytes(stored.header))) store_atom(*first, std::move(atom), false);
}

std::vector<uint8_t> Mp4Ilst::with_values(size_t index, std::string_view write_name,
                                          const std::vector<TagItem>& items) const {
  const IlstItem& stored = items_[index];
  const auto fresh_atom = [&] {
    std::vector<std::vector<uint8_t>> data;
    for (const TagItem& item : items) data.push_back(mp4::value_atom(item.value));
    return mp4::new_atom(write_name, data);
  };
  // Another atom of the key (gnre for a genre name): the write name's atom
  // goes in its place.
  const auto name = mp4::lookup_name(stored);
  if (!name || !mp4::names_match(*name, write_name)) return fresh_atom();
  // The atom is intact: every child parsed when it was read, and its k-th
  // data child is stored.data[k]. Should that not hold, the atom is made
  // anew rather than patched.
  const auto atom = bytes(stored.header);
  const uint64_t start = stored.header.header_size;
  mp4::BoxCursor cursor(atom.subspan(static_cast<size_t>(start)), stored.header.offset + start);
  std::vector<mp4::Box> children;
  std::vector<size_t> data_children;
  while (!cursor.at_end()) {
    auto child = cursor.next();
    if (!child) return fresh_atom();
    if (child->header.type == mp4::box::kData) data_children.push_back(children.size());
    children.push_back(*child);
  }
  if (data_children.size() != stored.data.size()) return fresh_atom();

  // The children in their places (mean and name of a freeform atom, and any
  // other child), the data atoms replaced where the first of them was, or
  // appended when there was none. A data atom that holds its value as it
  // would be written is kept as stored.
  std::vector<uint8_t> body;
  auto append_values = [&] {
    for (size_t k = 0; k < items.size(); ++k) {
      if (k < stored.data.size() &&
          mp4::holds_value(stored.data[k], bytes(stored.data[k].payload), items[k].value)) {
        const mp4::Box& kept = children[data_children[k]];
        mp4::append_with_explicit_size(body, kept.bytes, kept.header);
        continue;
      }
      const std::vector<uint8_t> data = mp4::value_atom(items[k].value);
      body.insert(body.end(), data.begin(), data.end());
    }
  };
  for (size_t c = 0; c < children.size(); ++c) {
    const mp4::Box& child = children[c];
    if (child.header.type != mp4::box::kData) {
      mp4::append_with_explicit_size(body, child.bytes, child.header);
    } else if (c == data_children.front()) {
      append_values();
    }
  }
  if (data_children.empty()) append_values();
  std::vector<uint8_t> out = mp4::resized_header(atom.first(static_cast<size_t>(start)),
                                                 stored.header, start + body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool Mp4Ilst::replace_pair_part(ItemKey key, const TagItem& item) {
  const auto slot = mp4::pair_slot(key);
  const std::string* text = item.text();
  const auto value = text ? mp4::pair_part_from_text(*text) : std::nullopt;
  if (!slot || !value) return false;
  std::optional<size_t> first;
  for (size_t i = 0; i < items_.size() && !first; ++i) {
    if (items_[i].intact && items_[i].type() == slot->type && !items_[i].data.empty()) first = i;
  }
  if (!first) return false;
  // The part goes into the first data atom that can hold it; every other
  // data atom of the key's pairs loses the part.
  const IlstItem& stored = items_[*first];
  const auto atom = bytes(stored.header);
  std::vector<uint8_t> changed(atom.begin(), atom.end());
  std::optional<size_t> written;
  for (size_t d = 0; d < stored.data.size() && !written; ++d) {
    const mp4::DataAtom& data = stored.data[d];
    const size_t at = static_cast<size_t>(data.payload.offset - stored.header.offset);
    const std::span<uint8_t> payload(changed.data() + at, static_cast<size_t>(data.payload.length));
    if (mp4::write_pair_part(payload, slot->part, *value)) written = d;
  }
  if (!written) return false;
  for (size_t i = items_.size(); i-- > *first + 1;) {
    if (items_[i].intact && items_[i].type() == slot->type) clear_pair_part(i, *slot);
  }
  if (!std::ranges::equal(changed, atom)) store_atom(*first, std::move(changed), false);
  clear_pair_part(*first, *slot, *written + 1);
  return true;
}

bool Mp4Ilst::holds(ItemKey key) const {
  if (key == ItemKey::Unknown) return NativeTag::holds(key);
  if (const auto slot = mp4::pair_slot(key)) {
    return std::ranges::any_of(items_, [&](const IlstItem& item) {
      return item.intact && item.type() == slot->type &&
             std::ranges::any_of(item.data, [&](const mp4::DataAtom& data) {
               return mp4::read_number_pair(bytes(data.payload)).get(slot->part) != 0;
             });
    });
  }
  return std::ranges::any_of(items_, [&](const IlstItem& item) {
    if (mp4::text_key_of(item) != key) return false;
    if (item.type() == mp4::box::kGenreNumber) return holds_genre_number(*this, item);
    return !item.data.empty();
  });
}

}  // namespace tagsmith::engine
