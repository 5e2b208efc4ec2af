#include "engine/mp4/mp4_ilst.h"

#include <algorithm>
#include <cstdlib>

#include "engine/mp4/box_write.h"
#include "engine/mp4/ilst_parser.h"
#include "engine/mp4/item_atoms.h"

namespace tagsmith::engine {

Mp4Ilst::Mp4Ilst(SharedBytes ilst_box, std::vector<mp4::IlstItem> items, bool read_pictures)
    : stored_(std::move(ilst_box)), items_(std::move(items)), read_pictures_(read_pictures) {}

std::span<const uint8_t> Mp4Ilst::bytes(const mp4::ByteRange& range) const noexcept {
  // Every range came from a box that was bounds-checked inside the stored
  // bytes or was built by an edit, and each is asked for whole only where it
  // lies in one segment (a payload, an atom other than a built cover), so a
  // range outside them, or across two, is a broken invariant: stop rather
  // than guess.
  const std::vector<SharedBytes> parts = pieces(range);
  if (parts.size() > 1) std::abort();
  return parts.empty() ? std::span<const uint8_t>() : parts.front().span();
}

SharedBytes Mp4Ilst::shared_bytes(const mp4::ByteRange& range) const {
  const std::vector<SharedBytes> parts = pieces(range);
  if (parts.size() > 1) std::abort();
  return parts.empty() ? SharedBytes() : parts.front();
}

uint64_t Mp4Ilst::next_offset() const noexcept {
  if (added_.empty()) return stored_.size();
  return added_.back().offset + added_.back().bytes.size();
}

std::vector<SharedBytes> Mp4Ilst::pieces(const mp4::ByteRange& range) const {
  std::vector<SharedBytes> parts;
  if (range.length == 0) return parts;
  if (range.offset < stored_.size() || added_.empty()) {
    if (range.offset > stored_.size() || range.length > stored_.size() - range.offset) {
      std::abort();
    }
    parts.push_back(
        stored_.slice(static_cast<size_t>(range.offset), static_cast<size_t>(range.length)));
    return parts;
  }
  // The last segment that starts at or before the range.
  auto segment =
      std::upper_bound(added_.begin(), added_.end(), range.offset,
                       [](uint64_t offset, const Segment& each) { return offset < each.offset; });
  if (segment == added_.begin()) std::abort();
  --segment;
  uint64_t at = range.offset;
  const uint64_t end = range.end();
  for (; at < end && segment != added_.end(); ++segment) {
    const uint64_t from = at - segment->offset;
    if (from > segment->bytes.size()) std::abort();
    const uint64_t count = std::min<uint64_t>(segment->bytes.size() - from, end - at);
    parts.push_back(segment->bytes.slice(static_cast<size_t>(from), static_cast<size_t>(count)));
    at += count;
  }
  if (at != end) std::abort();
  return parts;
}

uint64_t Mp4Ilst::rendered_size() const noexcept {
  uint64_t size = 8;
  for (const mp4::IlstItem& item : items_) size += item.header.size;
  return size;
}

Result<std::vector<uint8_t>> Mp4Ilst::render(const WriteOptions& options) const {
  std::vector<uint8_t> out;
  if (auto rendered = render_into(out, options); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  return out;
}

Result<void> Mp4Ilst::render_into(std::vector<uint8_t>& out, const WriteOptions&,
                                  size_t spare) const {
  if (unstorable_) return unexpected(Error::encode_failed(FileType::Mp4, *unstorable_));
  const uint64_t size = rendered_size();
  if (size > UINT32_MAX) return unexpected(Error::too_much_data());
  out.reserve(out.size() + static_cast<size_t>(size) + spare);
  static_cast<void>(mp4::append_box_header(out, size, mp4::box::kIlst));
  for (const mp4::IlstItem& item : items_) {
    if (item.header.offset < stored_.size()) {
      mp4::append_with_explicit_size(out, bytes(item.header), item.header);
      continue;
    }
    // Built by an edit: its size is written out already.
    for (const SharedBytes& part : pieces({item.header.offset, item.header.size})) {
      out.insert(out.end(), part.begin(), part.end());
    }
  }
  return {};
}

void Mp4Ilst::store_atom(size_t index, std::vector<uint8_t> atom, bool insert) {
  // An edit of a stored item stored "to the end of the ilst" copies its size
  // field of 0: written out, since the items after it would be taken into it.
  if (auto copied = mp4::decode_box_header(atom, 0, atom.size()); copied && copied->size_to_end) {
    std::vector<uint8_t> sized;
    mp4::append_with_explicit_size(sized, atom, *copied);
    atom = std::move(sized);
  }
  const uint64_t offset = next_offset();
  added_.push_back({offset, SharedBytes::adopt(std::move(atom))});
  const std::span<const uint8_t> stored = added_.back().bytes.span();
  // The atoms built by the edits are sound by construction: one that does
  // not parse as an intact item is a bug.
  auto header = mp4::decode_box_header(stored, offset, stored.size());
  if (!header) std::abort();
  mp4::BoxBudget budget(mp4::Limits{});
  auto item = mp4::parse_ilst_item(mp4::Box{*header, stored}, 0, ParsingMode::Strict, budget);
  if (!item || !item->intact) std::abort();
  place_item(index, std::move(*item), insert);
}

void Mp4Ilst::store_parts(size_t index, std::vector<SharedBytes> parts, mp4::IlstItem item,
                          bool insert) {
  uint64_t offset = next_offset();
  // The item was worked out for the parts placed here.
  if (item.header.offset != offset) std::abort();
  for (SharedBytes& part : parts) {
    if (part.empty()) continue;
    const uint64_t size = part.size();
    added_.push_back({offset, std::move(part)});
    offset += size;
  }
  if (offset != item.header.end()) std::abort();
  place_item(index, std::move(item), insert);
}

void Mp4Ilst::place_item(size_t index, mp4::IlstItem item, bool insert) {
  if (item.type() == mp4::box::kCoverArt) {
    cover_place_.reset();
  } else if (insert && cover_place_ && index < *cover_place_) {
    ++*cover_place_;
  }
  const auto at = items_.begin() + static_cast<std::ptrdiff_t>(index);
  if (insert) {
    items_.insert(at, std::move(item));
  } else {
    *at = std::move(item);
  }
}

void Mp4Ilst::erase_item(size_t index) {
  if (cover_place_ && index < *cover_place_) --*cover_place_;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

size_t Mp4Ilst::append_position() const noexcept {
  if (!items_.empty() && items_.back().is_damaged_rest()) return items_.size() - 1;
  return items_.size();
}

}  // namespace tagsmith::engine
