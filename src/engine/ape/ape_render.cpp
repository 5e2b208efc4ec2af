// Rendering an APE tag: always APEv2, with a header and a footer, the items
// in the model's order (the items read where they were, new ones after).
//
// A tag read as APEv1 is written as APEv2: APEv1 has no header, no item
// types and no flags (its items are all text), so its items become text
// items with no flags, and the tag gains the header that APEv2 recommends.
//
// A tag without items is no bytes at all, as an ID3v2 tag without frames
// is: clearing a file's tag then removes it rather than leaving 64 bytes
// of an empty tag behind, the file reads as untagged as it did before it
// was tagged, and a write that sets nothing on an untagged file adds
// nothing.
#include <optional>
#include <vector>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_model.h"
#include "engine/io/byte_writer.h"

namespace tagsmith::engine {
namespace {

// An item's header (value size, flags), key, NUL and value.
uint64_t item_size(const ApeItem& item) noexcept {
  return 4 + 4 + uint64_t{item.key.size()} + 1 + uint64_t{item.value.size()};
}

}  // namespace

Result<std::vector<uint8_t>> ApeTag::render(const WriteOptions&) const {
  if (items_.empty()) return std::vector<uint8_t>{};
  // The reader takes a larger count for damage: never write one.
  if (items_.size() > ApeFooter::kMaxItems) return unexpected(Error::too_much_data());
  uint64_t items_size = 0;
  for (const ApeItem& item : items_) items_size += item_size(item);
  const std::optional<uint32_t> size = ape_size_field(items_size);
  if (!size) return unexpected(Error::too_much_data());

  const bool from_v1 = version_ == ApeVersion::V1;
  ApeFooter footer;
  footer.version = static_cast<uint32_t>(ApeVersion::V2);
  footer.size = *size;
  footer.item_count = static_cast<uint32_t>(items_.size());
  // Of the tag flags only "read only" is defined besides the header and
  // footer bits: kept when an APEv2 tag had it.
  footer.flags = kApeHasHeaderFlag | (from_v1 ? 0u : flags_ & kApeReadOnlyFlag);
  ApeFooter header = footer;
  header.flags |= kApeIsHeaderFlag;

  ByteWriter out(static_cast<size_t>(items_size + 2 * ApeFooter::kSize));
  write_ape_block(out, header);
  for (const ApeItem& item : items_) {
    out.u32le(static_cast<uint32_t>(item.value.size()));
    out.u32le(from_v1 ? 0u : item.flags);
    out.chars(item.key);
    out.u8(0);
    out.bytes(item.value);
  }
  write_ape_block(out, footer);
  return std::move(out).take();
}

}  // namespace tagsmith::engine
