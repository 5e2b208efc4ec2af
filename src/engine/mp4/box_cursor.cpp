#include "engine/mp4/box_cursor.h"

#include <algorithm>

namespace tagsmith::engine::mp4 {

Result<Box> BoxCursor::next() {
  const auto rest = reader_.peek_rest();
  const auto head = rest.first(std::min(rest.size(), kMaxHeaderSize));
  auto header = decode_box_header(head, offset(), rest.size());
  if (!header) return unexpected(std::move(header).error());
  // The header checked the size against what remains, so the cast and the
  // read cannot fail.
  const auto bytes = reader_.bytes(static_cast<size_t>(header->size));
  return Box{*header, bytes};
}

}  // namespace tagsmith::engine::mp4
