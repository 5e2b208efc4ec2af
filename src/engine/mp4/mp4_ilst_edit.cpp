// The write side of Mp4Ilst: edits by generic key and pictures.
#include <algorithm>
#include <optional>
#include <string>

#include "engine/mp4/item_atoms.h"
#include "engine/mp4/item_values.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_keys.h"
#include "engine/mp4/number_pair.h"

namespace tagsmith::engine {
namespace {

using mp4::IlstItem;
using mp4::is_intact_cover;
using mp4::lookup_name;
using mp4::text_key_of;

uint32_t cover_type_code(const std::optional<MimeType>& mime) {
  if (!mime) return mp4::data_type::kImplicit;
  switch (mime->kind()) {
    case MimeType::Kind::Jpeg: return mp4::data_type::kJpeg;
    case MimeType::Kind::Png: return mp4::data_type::kPng;
    case MimeType::Kind::Bmp: return mp4::data_type::kBmp;
    case MimeType::Kind::Gif: return mp4::data_type::kGif;
    default: return mp4::data_type::kImplicit;
  }
}

}  // namespace

// Shares the write_name() lookup with append_item(), so a key refused here is one that
// append_item() drops without a word.
bool Mp4Ilst::accepts(ItemKey key) const noexcept {
  return mp4::key_table().write_name(key).has_value();
}

void Mp4Ilst::remove_items(ItemKey key) {
  const auto slot = mp4::pair_slot(key);
  // Runs from the back because both calls below may erase the item at i: the items that then move
  // up have been visited already, and the lower indexes stay valid.
  for (size_t i = items_.size(); i-- > 0;) {
    const IlstItem& item = items_[i];
    if (!slot) {
      if (text_key_of(item) == key) erase_item(i);
      continue;
    }
    if (item.intact && item.type() == slot->type) clear_pair_part(i, *slot);
  }
}

// Edits a copy of the atom at `index`, which must be an intact trkn or disk atom. Clearing the
// number of a stored 3/12 leaves 0/12 and the atom is stored anew; clearing the total after that
// leaves 0/0 and the atom goes. The data atoms before `from_data` are not cleared but still count
// as holding a part, so replace_pair_part() can keep the one it has just written.
void Mp4Ilst::clear_pair_part(size_t index, mp4::PairSlot slot, size_t from_data) {
  const IlstItem& item = items_[index];
  const auto stored = bytes(item.header);
  std::vector<uint8_t> atom(stored.begin(), stored.end());
  bool changed = false;
  bool holds_a_part = false;
  for (size_t d = 0; d < item.data.size(); ++d) {
    const mp4::DataAtom& data = item.data[d];
    // Payload ranges count from the start of the tag, the copy from the start of the atom: a
    // payload at 124 in an atom at 100 lies at 24 in the copy.
    const size_t at = static_cast<size_t>(data.payload.offset - item.header.offset);
    const std::span<uint8_t> payload(atom.data() + at, static_cast<size_t>(data.payload.length));
    if (d >= from_data && mp4::read_number_pair(payload).get(slot.part) != 0) {
      // The write stands before `|| changed` on purpose: the other way round, the first cleared
      // data atom would short-circuit the writes to those after it.
      changed = mp4::write_pair_part(payload, slot.part, 0) || changed;
    }
    // Read after the write above, through the same bytes, so a part cleared just now no longer
    // counts.
    if (!mp4::read_number_pair(payload).is_unset()) holds_a_part = true;
  }
  if (!holds_a_part) {
    erase_item(index);
  } else if (changed) {
    store_atom(index, std::move(atom), false);
  }
}

void Mp4Ilst::append_item(const TagItem& item) {
  const auto write_name = mp4::key_table().write_name(item.key);
  if (!write_name) return;
  if (mp4::pair_slot(item.key)) {
    append_pair_part(item.key, item);
    return;
  }
  std::vector<uint8_t> data = mp4::value_atom(item.value);
  // Searched from the back, so the value joins the last atom of the name, and behind its other
  // children, as the insert position is the atom's full size.
  for (size_t i = items_.size(); i-- > 0;) {
    const IlstItem& stored = items_[i];
    const auto name = lookup_name(stored);
    if (!stored.intact || !name || !mp4::names_match(*name, *write_name)) continue;
    store_atom(i,
               mp4::with_child_inserted(bytes(stored.header), stored.header,
                                        static_cast<size_t>(stored.header.size), data),
               false);
    return;
  }
  const std::vector<uint8_t> children[] = {std::move(data)};
  store_atom(append_position(), mp4::new_atom(*write_name, children), true);
}

void Mp4Ilst::append_pair_part(ItemKey key, const TagItem& item) {
  const auto slot = mp4::pair_slot(key);
  const std::string* text = item.text();
  if (!slot || !text) return;
  const auto value = mp4::pair_part_from_text(*text);
  // Nothing in the items changes on this path. Only the first message is kept, and once it is set
  // is_empty() answers false.
  if (!value) {
    // Too large for the pair: render() fails. Other values are not stored
    // (see number_pair.h).
    if (mp4::pair_part_too_large(*text) && !unstorable_) {
      unstorable_ = mp4::pair_part_too_large_message(*slot, *text);
    }
    return;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    const IlstItem& stored = items_[i];
    if (!stored.intact || stored.type() != slot->type) continue;
    for (const mp4::DataAtom& data : stored.data) {
      const auto payload = bytes(data.payload);
      // Zero means not set. With 3/0 stored, a total of 12 fills the gap and gives 3/12; a further
      // total of 10 finds it taken and gets a data atom of its own below.
      if (mp4::read_number_pair(payload).get(slot->part) != 0) continue;
      const auto atom = bytes(stored.header);
      std::vector<uint8_t> changed(atom.begin(), atom.end());
      const size_t at = static_cast<size_t>(data.payload.offset - stored.header.offset);
      const std::span<uint8_t> place(changed.data() + at, payload.size());
      if (!mp4::write_pair_part(place, slot->part, *value)) continue;
      // Replaces items_[i], so `stored` and `data` must not be used after this call; hence the
      // return straight out of both loops.
      store_atom(i, std::move(changed), false);
      return;
    }
    // Every data atom of the pair has the part: one more data atom.
    mp4::NumberPair pair;
    pair.set(slot->part, *value);
    const auto data =
        mp4::data_atom(mp4::data_type::kImplicit, mp4::number_pair_payload(slot->type, pair));
    store_atom(i,
               mp4::with_child_inserted(bytes(stored.header), stored.header,
                                        static_cast<size_t>(stored.header.size), data),
               false);
    return;
  }
  mp4::NumberPair pair;
  pair.set(slot->part, *value);
  const std::vector<uint8_t> children[] = {
      mp4::data_atom(mp4::data_type::kImplicit, mp4::number_pair_payload(slot->type, pair))};
  store_atom(append_position(), mp4::item_atom(slot->type, children), true);
}

void Mp4Ilst::remove_pictures(const std::function<bool(uint32_t type_code)>& which) {
  if (!which(kCoverPictureType)) return;
  // Going backwards leaves the place of the first cover in cover_place_: with covers at 2 and 5 it
  // is set to 5, then to 2. It is set after erase_item(), which adjusts the old value itself. With
  // no cover stored it stays as it was.
  for (size_t i = items_.size(); i-- > 0;) {
    if (!is_intact_cover(items_[i])) continue;
    erase_item(i);
    cover_place_ = i;
  }
}

// The picture goes into a data atom of its own, and the data atom into the
// first (or last) intact covr atom, or into a new one. The atom is stored in
// parts around the picture's bytes, which are shared rather than copied:
// the item is worked out from the parts, as parsing their bytes would give.
void Mp4Ilst::add_picture(Picture picture, PicturePlace place) {
  const bool first = place == PicturePlace::First;
  std::optional<size_t> cover;
  // For First the search stops at the first cover; otherwise it runs on and ends with the last
  // one.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!is_intact_cover(items_[i])) continue;
    cover = i;
    if (first) break;
  }
  // Every range of the new item is counted from here, so no other atom may be stored before
  // store_parts() is called. The picture's size is also taken now, before its bytes are moved into
  // the parts.
  const uint64_t base = next_offset();
  const uint64_t picture_size = picture.data.size();
  const uint64_t child_size = mp4::kDataAtomHeaderSize + picture_size;
  const uint32_t type_code = cover_type_code(picture.mime);
  std::vector<uint8_t> data_header = mp4::data_atom_header(type_code, picture_size);
  mp4::DataAtom data{0, type_code & 0xFFFFFF, 0, {}};

  if (!cover) {
    IlstItem item;
    item.header.type = mp4::box::kCoverArt;
    item.header.offset = base;
    // A picture of 1000 bytes makes a data atom of 16 + 1000 = 1016 bytes and a covr atom of 1024,
    // with the payload at base + 24, right behind the two headers that `head` holds.
    item.header.size = 8 + child_size;
    item.header.header_size = 8;
    data.payload = {base + 8 + mp4::kDataAtomHeaderSize, picture_size};
    item.data.push_back(data);
    std::vector<uint8_t> head = mp4::item_atom_header(mp4::box::kCoverArt, item.header.size);
    head.insert(head.end(), data_header.begin(), data_header.end());
    std::vector<SharedBytes> parts;
    parts.push_back(SharedBytes::adopt(std::move(head)));
    parts.push_back(std::move(picture.data));
    // The remembered place is capped at append_position(), so that the cover never lands behind a
    // damaged rest of the ilst.
    const size_t index =
        cover_place_ ? std::min(*cover_place_, append_position()) : append_position();
    store_parts(index, std::move(parts), std::move(item), true);
    return;
  }

  const IlstItem& stored = items_[*cover];
  const mp4::BoxHeader& old = stored.header;
  // Where the new data atom is put, counted from the start of the old atom: right behind its
  // header, or at its end.
  const uint64_t at = first ? old.header_size : old.size;
  IlstItem item = stored;
  item.header.offset = base;
  item.header.size = old.size + child_size;
  item.header.size_to_end = false;
  // Payloads behind the insertion point move by the new data atom. Putting 1000 bytes first, a
  // stored payload at 24 goes to 24 + 1016 = 1040, while the new one takes base + 24.
  for (mp4::DataAtom& each : item.data) {
    const uint64_t within = each.payload.offset - old.offset;
    each.payload.offset = base + within + (within >= at ? child_size : 0);
  }
  data.payload = {base + at + mp4::kDataAtomHeaderSize, picture_size};
  // The order of item.data has to follow the order of the children in the atom, since
  // with_values() pairs the two by position.
  if (first) {
    item.data.insert(item.data.begin(), data);
  } else {
    item.data.push_back(data);
  }
  std::vector<SharedBytes> parts;
  // The offsets worked out above count on the resized header being as long as the old one.
  parts.push_back(SharedBytes::adopt(mp4::resized_header(
      bytes(mp4::ByteRange{old.offset, old.header_size}), old, item.header.size)));
  for (SharedBytes& part : pieces({old.offset + old.header_size, at - old.header_size})) {
    parts.push_back(std::move(part));
  }
  parts.push_back(SharedBytes::adopt(std::move(data_header)));
  parts.push_back(std::move(picture.data));
  // The old children behind the new data atom: all of them when it goes first, an empty range when
  // it goes last. `stored` and `old` are last needed here, before store_parts() replaces the item.
  for (SharedBytes& part : pieces({old.offset + at, old.size - at}))
    parts.push_back(std::move(part));
  store_parts(*cover, std::move(parts), std::move(item), false);
}

}  // namespace tagsmith::engine
