#include "engine/id3v2/frame_walk.h"

#include <string>

#include "engine/id3v2/id3v2_header.h"

namespace tagsmith::engine::id3v2 {
namespace {

bool is_id_char(uint8_t c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_frame_id(std::span<const uint8_t> id) noexcept {
  for (uint8_t c : id) {
    if (!is_id_char(c)) return false;
  }
  return true;
}

// "Failed to parse a frame ID: 0x[54, 58, 0, ff]".
Error bad_frame_id(std::span<const uint8_t> id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "Failed to parse a frame ID: 0x[";
  for (size_t i = 0; i < id.size(); ++i) {
    if (i) text += ", ";
    if (id[i] >= 16) text += kHex[id[i] >> 4];
    text += kHex[id[i] & 0xF];
  }
  text += ']';
  return Error::id3v2(text);
}

uint32_t be_u32(std::span<const uint8_t> b) noexcept {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Whether a frame could end at `at`: at the end of the area, at padding, or
// before another frame header.
bool plausible_frame_end(std::span<const uint8_t> area, uint64_t at) noexcept {
  if (at == area.size()) return true;
  if (at > area.size()) return false;
  if (area[at] == 0) return true;
  return at + 10 <= area.size() && is_frame_id(area.subspan(at, 4));
}

// ID3v2.4 sizes are synchsafe, but some writers store plain big-endian
// numbers. The two readings agree below 128; above, the plain reading wins
// only when the synchsafe one cannot be right (a size byte with its top bit
// set) or when it alone ends at a plausible place.
uint32_t v24_frame_size(std::span<const uint8_t> area, size_t header_at) noexcept {
  const auto b = area.subspan(header_at + 4, 4);
  const uint32_t plain = be_u32(b);
  if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return plain;
  const uint32_t synchsafe = synchsafe_u32(b[0], b[1], b[2], b[3]);
  const uint64_t body = header_at + 10;
  if (synchsafe != plain && !plausible_frame_end(area, body + synchsafe) &&
      plausible_frame_end(area, body + plain)) {
    return plain;
  }
  return synchsafe;
}

}  // namespace

Result<std::vector<FrameSlot>> walk_frames(std::span<const uint8_t> area, uint8_t major,
                                           ParsingMode mode) {
  const bool strict = mode == ParsingMode::Strict;
  const size_t id_size = major == 2 ? 3 : 4;
  const size_t header_size = major == 2 ? 6 : 10;

  std::vector<FrameSlot> frames;
  size_t at = 0;
  while (header_size <= area.size() - at) {
    if (area[at] == 0) break;  // padding
    const auto id = area.subspan(at, id_size);
    if (!is_frame_id(id)) {
      if (strict) return unexpected(bad_frame_id(id));
      break;
    }

    FrameSlot slot;
    slot.id = std::string_view(reinterpret_cast<const char*>(id.data()), id.size());
    uint64_t size = 0;
    if (major == 2) {
      size = (uint32_t{area[at + 3]} << 16) | (uint32_t{area[at + 4]} << 8) | area[at + 5];
    } else {
      size = major == 3 ? be_u32(area.subspan(at + 4, 4)) : v24_frame_size(area, at);
      slot.flags = static_cast<uint16_t>((area[at + 8] << 8) | area[at + 9]);
    }
    slot.body_offset = at + header_size;
    if (size > area.size() - slot.body_offset) {
      if (strict) return unexpected(Error::size_mismatch());
      break;
    }
    slot.body_size = static_cast<size_t>(size);
    at = slot.body_offset + slot.body_size;

    if (slot.body_size == 0) {
      if (strict) return unexpected(Error::id3v2("Frame `" + std::string(slot.id) + "` is empty"));
      continue;
    }
    if (frames.size() == kMaxFrames) {
      if (strict) return unexpected(Error::too_much_data());
      break;
    }
    frames.push_back(slot);
  }
  return frames;
}

}  // namespace tagsmith::engine::id3v2
