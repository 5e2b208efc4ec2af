#include "engine/mp4/mp4_ilst.h"

#include <cstdlib>

#include "engine/mp4/box_write.h"
#include "engine/mp4/ilst_parser.h"
#include "engine/mp4/item_atoms.h"

namespace tagsmith::engine {

Mp4Ilst::Mp4Ilst(SharedBytes ilst_box, std::vector<mp4::IlstItem> items, bool read_pictures)
    : stored_(std::move(ilst_box)), items_(std::move(items)), read_pictures_(read_pictures) {}

std::span<const uint8_t> Mp4Ilst::bytes(const mp4::ByteRange& range) const noexcept {
  // Every range came from a box that was bounds-checked inside the stored
  // bytes or was built by an edit, so a range outside them, or across the
  // two, is a broken invariant: stop rather than guess.
  const bool in_stored = range.offset < stored_.size() || added_.empty();
  const std::span<const uint8_t> area = in_stored ? stored_.span() : std::span(added_);
  const uint64_t offset = in_stored ? range.offset : range.offset - stored_.size();
  if (offset > area.size() || range.length > area.size() - offset) std::abort();
  return area.subspan(static_cast<size_t>(offset), static_cast<size_t>(range.length));
}

SharedBytes Mp4Ilst::shared_bytes(const mp4::ByteRange& range) const {
  const std::span<const uint8_t> view = bytes(range);
  if (range.offset < stored_.size())
    return stored_.slice(static_cast<size_t>(range.offset), view.size());
  return SharedBytes::copy_of(view);
}

Result<std::vector<uint8_t>> Mp4Ilst::render(const WriteOptions&) const {
  if (unstorable_) return unexpected(Error::encode_failed(FileType::Mp4, *unstorable_));
  uint64_t size = 8;
  for (const mp4::IlstItem& item : items_) size += item.header.size;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size));
  if (auto header = mp4::append_box_header(out, size, mp4::box::kIlst); !header) {
    return unexpected(std::move(header).error());
  }
  for (const mp4::IlstItem& item : items_) {
    mp4::append_with_explicit_size(out, bytes(item.header), item.header);
  }
  return out;
}

void Mp4Ilst::store_atom(size_t index, std::vector<uint8_t> atom, bool insert) {
  const uint64_t offset = stored_.size() + added_.size();
  added_.insert(added_.end(), atom.begin(), atom.end());
  const std::span<const uint8_t> stored = std::span<const uint8_t>(added_).last(atom.size());
  // The atoms built by the edits are sound by construction: one that does
  // not parse as an intact item is a bug.
  auto header = mp4::decode_box_header(stored, offset, stored.size());
  if (!header) std::abort();
  mp4::BoxBudget budget(mp4::Limits{});
  auto item = mp4::parse_ilst_item(mp4::Box{*header, stored}, 0, ParsingMode::Strict, budget);
  if (!item || !item->intact) std::abort();
  const auto at = items_.begin() + static_cast<std::ptrdiff_t>(index);
  if (insert) {
    items_.insert(at, std::move(*item));
  } else {
    *at = std::move(*item);
  }
}

size_t Mp4Ilst::append_position() const noexcept {
  if (!items_.empty() && items_.back().is_damaged_rest()) return items_.size() - 1;
  return items_.size();
}

}  // namespace tagsmith::engine
