#include "engine/id3v2/unsynchronisation.h"

#include <cstring>

namespace tagsmith::engine::id3v2 {
namespace {

// The index of the next 0xFF that is followed by 0x00, from `from` on; the
// size of the data if there is none.
size_t next_stuffed_pair(std::span<const uint8_t> data, size_t from) noexcept {
  while (from + 1 < data.size()) {
    const void* hit = std::memchr(data.data() + from, 0xFF, data.size() - from - 1);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data.data());
    if (data[at + 1] == 0x00) return at;
    from = at + 1;
  }
  return data.size();
}

}  // namespace

std::optional<std::vector<uint8_t>> remove_unsynchronisation(std::span<const uint8_t> data) {
  size_t pair = next_stuffed_pair(data, 0);
  if (pair == data.size()) return std::nullopt;

  std::vector<uint8_t> out;
  out.reserve(data.size() - 1);
  size_t copied = 0;
  while (pair != data.size()) {
    // Keep the 0xFF, drop the 0x00 after it; the byte after that starts the
    // next search, so 0xFF 0x00 0x00 becomes 0xFF 0x00.
    out.insert(out.end(), data.begin() + copied, data.begin() + pair + 1);
    copied = pair + 2;
    pair = next_stuffed_pair(data, copied);
  }
  out.insert(out.end(), data.begin() + copied, data.end());
  return out;
}

}  // namespace tagsmith::engine::id3v2
