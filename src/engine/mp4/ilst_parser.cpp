/*
 * Walks the item atoms of an ilst with one cursor and the children of each item with a second one,
 * charging boxes to a shared budget. parse_item records damage beside the item instead of failing,
 * and parse_ilst_item then applies the mode: strict turns that damage into the error, otherwise it
 * is dropped and the marked item is returned. An exhausted budget fails the parse in either mode.
 */
#include "engine/mp4/ilst_parser.h"

#include <optional>

#include "engine/mp4/mp4_errors.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine::mp4 {
namespace {

struct ParsedItem {
  IlstItem item;
  std::optional<Error> damage;
};

// `skip` counts the payload bytes already read and must not exceed the payload size, or the length
// would wrap.
ByteRange range_of(const Box& box, size_t skip) {
  return {box.header.payload_offset() + skip, box.header.payload_size() - skip};
}

// A data atom: version and type in one word, then the locale, then the value.
std::optional<DataAtom> parse_data(const Box& data) {
  ByteReader reader(data.payload());
  DataAtom atom;
  atom.version = reader.u8();
  atom.type_code = reader.u24be();
  atom.locale = reader.u32be();
  // One check covers all three reads, which take 8 bytes together. A payload of exactly 8 bytes
  // passes and gives an empty value.
  if (reader.overrun()) return std::nullopt;
  atom.payload = range_of(data, reader.position());
  return atom;
}

// A mean or name atom: a version and flags word, then the text.
std::optional<std::string> parse_full_box_text(const Box& box) {
  ByteReader reader(box.payload());
  reader.skip(4);
  if (reader.overrun()) return std::nullopt;
  return sanitize_utf8(reader.chars(reader.remaining()));
}

Result<ParsedItem> parse_item(const Box& atom, uint32_t depth, BoxBudget& budget) {
  ParsedItem parsed;
  IlstItem& item = parsed.item;
  item.header = atom.header;
  // Moves `parsed` out, so its result has to be returned at once. Data atoms read before the
  // damage stay in the item.
  auto damaged = [&](std::string_view detail) {
    item.intact = false;
    parsed.damage = Error::mp4_atom(detail);
    return std::move(parsed);
  };
  BoxCursor children(atom.payload(), atom.header.payload_offset());
  while (!children.at_end()) {
    auto child = children.next();
    if (!child) {
      item.intact = false;
      parsed.damage = std::move(child).error();
      return parsed;
    }
    if (auto admitted = budget.admit(depth + 1); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    const FourCC& type = child->header.type;
    if (type == box::kData) {
      auto data = parse_data(*child);
      if (!data) return damaged(detail::kBadData);
      item.data.push_back(*data);
    } else if (type == box::kMean || type == box::kName) {
      auto text = parse_full_box_text(*child);
      if (!text) return damaged(detail::kBadMeanName);
      // The first mean and the first name win; a repeated one is still checked for length but its
      // text is ignored.
      auto& slot = type == box::kMean ? item.mean : item.name;
      if (!slot) slot = std::move(*text);
    }
    // Any other child stays in the item's stored bytes.
  }
  if (item.is_freeform() && (!item.mean || !item.name)) return damaged(detail::kFreeformIncomplete);
  return parsed;
}

// What is left of an ilst after an item header that cannot be trusted.
IlstItem damaged_rest(const BoxCursor& cursor) {
  IlstItem item;
  const auto rest = cursor.rest();
  item.header.offset = cursor.offset();
  item.header.size = rest.size();
  item.header.header_size = 0;  // no header of its own that could be trusted
  // The type sits in bytes 4 to 7, so it is taken only if 8 bytes are left.
  if (rest.size() >= 8) item.header.type = fourcc_at(rest.subspan(4));
  item.intact = false;
  return item;
}

}  // namespace

Result<IlstItem> parse_ilst_item(const Box& atom, uint32_t depth, ParsingMode mode,
                                 BoxBudget& budget) {
  auto parsed = parse_item(atom, depth, budget);
  if (!parsed) return unexpected(std::move(parsed).error());
  if (parsed->damage && mode == ParsingMode::Strict) {
    return unexpected(std::move(*parsed->damage));
  }
  return std::move(parsed->item);
}

Result<std::vector<IlstItem>> parse_ilst(const Box& ilst, uint32_t depth, ParsingMode mode,
                                         BoxBudget& budget) {
  std::vector<IlstItem> items;
  BoxCursor cursor(ilst.payload(), ilst.header.payload_offset());
  while (!cursor.at_end()) {
    // Charged before the header is decoded, so an undecodable item counts too.
    if (auto admitted = budget.admit(depth + 1); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto atom = cursor.next();
    if (!atom) {
      if (mode == ParsingMode::Strict) return unexpected(std::move(atom).error());
      items.push_back(damaged_rest(cursor));
      break;
    }
    // With the ilst at depth 3, items are admitted at 4 and their children at 5.
    auto item = parse_ilst_item(*atom, depth + 1, mode, budget);
    if (!item) return unexpected(std::move(item).error());
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace tagsmith::engine::mp4
