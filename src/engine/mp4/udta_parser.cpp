#include "engine/mp4/udta_parser.h"

#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr FourCC kMetadataHandler = fourcc("mdir");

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

// hdlr: version and flags, a predefined word, then the handler type.
bool is_metadata_handler(const Box& hdlr) noexcept {
  ByteReader reader(hdlr.payload());
  reader.skip(8);
  const auto type = reader.bytes(4);
  return !reader.overrun() && fourcc_at(type) == kMetadataHandler;
}

struct ParsedMeta {
  MetaLocation location;
  std::optional<Box> ilst;
  bool metadata_handler = false;
};

// The children of one meta box (at `depth`), and the first ilst among them.
Result<ParsedMeta> parse_meta(const Box& meta, uint32_t depth, BoxBudget& budget) {
  ParsedMeta parsed;
  MetaLocation& location = parsed.location;
  location.meta = meta.header;
  auto payload = meta.payload();
  uint64_t children_offset = meta.header.payload_offset();
  if (starts_with_box_header(payload)) {
    location.is_full_box = false;
  } else {
    ByteReader reader(payload);
    location.version_flags = reader.u32be();
    if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadMeta));
    payload = reader.rest();
    children_offset += 4;
  }
  BoxCursor cursor(payload, children_offset);
  while (!cursor.at_end()) {
    if (auto admitted = budget.admit(depth + 1); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    const FourCC& type = child->header.type;
    if (type == box::kIlst && !parsed.ilst) {
      location.ilst = location.children.size();
      parsed.ilst = *child;
    } else if (type == box::kHdlr && is_metadata_handler(*child)) {
      parsed.metadata_handler = true;
    }
    location.children.push_back(child->header);
  }
  return parsed;
}

}  // namespace

Result<UdtaContents> parse_udta(const Box& udta, uint32_t depth, BoxBudget& budget) {
  UdtaContents contents;
  TagLocation& location = contents.location;
  location.udta = udta.header;
  BoxCursor cursor(udta.payload(), udta.header.payload_offset());
  while (!cursor.at_end()) {
    if (auto admitted = budget.admit(depth + 1); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    const size_t index = location.udta_children.size();
    location.udta_children.push_back(child->header);
    // Metas after the one that holds the tag are kept as they are.
    if (child->header.type != box::kMeta || contents.ilst) continue;
    auto meta = parse_meta(*child, depth + 1, budget);
    if (!meta) return unexpected(std::move(meta).error());
    const bool first_metadata_meta = meta->metadata_handler && !location.meta;
    if (meta->ilst || first_metadata_meta) {
      location.meta_index = index;
      location.meta = std::move(meta->location);
      contents.ilst = meta->ilst;
    }
  }
  return contents;
}

}  // namespace tagsmith::engine::mp4
