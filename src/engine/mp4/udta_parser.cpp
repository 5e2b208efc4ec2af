#include "engine/mp4/udta_parser.h"

#include "engine/mp4/ilst_parser.h"
#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {
namespace {

bool is_name_byte(uint8_t b) noexcept {
  return (b >= 0x20 && b <= 0x7E) || b == 0xA9;
}

// The QuickTime form of meta has no version and flags: its payload starts
// with a child's header. The version and flags word of the ISO form is zero
// in practice, and a size below 8 is not taken for a child's header here.
bool starts_with_box_header(std::span<const uint8_t> payload) noexcept {
  ByteReader reader(payload);
  const uint32_t size = reader.u32be();
  const auto name = reader.bytes(4);
  if (reader.overrun() || size < 8 || size > payload.size()) return false;
  for (uint8_t b : name) {
    if (!is_name_byte(b)) return false;
  }
  return true;
}

struct MetaChildren {
  std::vector<BoxHeader> headers;
  std::optional<Box> ilst;
};

// The children of meta (at `depth`), and the first ilst among them.
Result<MetaChildren> walk_meta_children(std::span<const uint8_t> bytes, uint64_t offset,
                                        uint32_t depth, BoxBudget& budget) {
  MetaChildren children;
  BoxCursor cursor(bytes, offset);
  while (!cursor.at_end()) {
    if (auto admitted = budget.admit(depth); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    children.headers.push_back(child->header);
    if (child->header.type == box::kIlst && !children.ilst) children.ilst = *child;
  }
  return children;
}

// The ilst of one meta box (at `depth`), if it has one.
Result<std::optional<IlstContents>> parse_meta(const Box& meta, uint32_t depth, ParsingMode mode,
                                               BoxBudget& budget) {
  IlstContents contents;
  TagLocation& location = contents.location;
  location.meta = meta.header;
  auto payload = meta.payload();
  uint64_t children_offset = meta.header.payload_offset();
  if (starts_with_box_header(payload)) {
    location.meta_is_full_box = false;
  } else {
    ByteReader reader(payload);
    location.meta_version_flags = reader.u32be();
    if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadMeta));
    payload = reader.rest();
    children_offset += 4;
  }
  auto children = walk_meta_children(payload, children_offset, depth + 1, budget);
  if (!children) return unexpected(std::move(children).error());
  if (!children->ilst) return std::optional<IlstContents>{};
  location.meta_children = std::move(children->headers);
  location.ilst = children->ilst->header;
  auto items = parse_ilst(*children->ilst, depth + 1, mode, budget);
  if (!items) return unexpected(std::move(items).error());
  contents.items = std::move(*items);
  return std::optional<IlstContents>(std::move(contents));
}

}  // namespace

Result<std::optional<IlstContents>> parse_udta(const Box& udta, uint32_t depth, ParsingMode mode,
                                               BoxBudget& budget) {
  std::vector<BoxHeader> headers;
  std::optional<IlstContents> found;
  BoxCursor cursor(udta.payload(), udta.header.payload_offset());
  while (!cursor.at_end()) {
    if (auto admitted = budget.admit(depth + 1); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    headers.push_back(child->header);
    if (child->header.type != box::kMeta || found) continue;
    auto meta = parse_meta(*child, depth + 1, mode, budget);
    if (!meta) return unexpected(std::move(meta).error());
    found = std::move(*meta);
  }
  if (found) {
    found->location.udta = udta.header;
    found->location.udta_children = std::move(headers);
  }
  return found;
}

}  // namespace tagsmith::engine::mp4
