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

// The sizes of a frame header and of its ID in a version's layout.
struct HeaderLayout {
  size_t id_size;
  size_t header_size;
};

HeaderLayout header_layout(uint8_t major) noexcept {
  return major == 2 ? HeaderLayout{3, 6} : HeaderLayout{4, 10};
}

// Whether a frame could end at `at`: at the end of the area, at padding, or
// before another frame header.
bool plausible_frame_end(std::span<const uint8_t> area, uint64_t at, HeaderLayout layout) noexcept {
  if (at == area.size()) return true;
  if (at > area.size()) return false;
  if (area[at] == 0) return true;
  return at + layout.header_size <= area.size() && is_frame_id(area.subspan(at, layout.id_size));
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
  const HeaderLayout layout = header_layout(4);
  if (synchsafe != plain && !plausible_frame_end(area, body + synchsafe, layout) &&
      plausible_frame_end(area, body + plain, layout)) {
    return plain;
  }
  return synchsafe;
}

// The body size that the frame header at `at` declares.
uint64_t declared_size(std::span<const uint8_t> area, size_t at, uint8_t major) noexcept {
  if (major == 2)
    return (uint32_t{area[at + 3]} << 16) | (uint32_t{area[at + 4]} << 8) | area[at + 5];
  return major == 3 ? be_u32(area.subspan(at + 4, 4)) : v24_frame_size(area, at);
}

}  // namespace

Result<std::vector<FrameSlot>> walk_frames(std::span<const uint8_t> area, uint8_t major,
                                           ParsingMode mode) {
  const bool strict = mode == ParsingMode::Strict;
  const HeaderLayout layout = header_layout(major);

  std::vector<FrameSlot> frames;
  size_t at = 0;
  while (layout.header_size <= area.size() - at) {
    if (area[at] == 0) break;  // padding
    const auto id = area.subspan(at, layout.id_size);
    const uint64_t size = declared_size(area, at, major);
    const size_t body_offset = at + layout.header_size;
    if (!is_frame_id(id)) {
      if (strict) return unexpected(bad_frame_id(id));
      // A frame whose ID no reader can name (lower case, a NUL) is left out;
      // when its size ends it where the next frame or the padding begins, the
      // frames after it are still read.
      if (size == 0 || !plausible_frame_end(area, body_offset + size, layout)) break;
      at = body_offset + static_cast<size_t>(size);
      continue;
    }

    FrameSlot slot;
    slot.id = std::string_view(reinterpret_cast<const char*>(id.data()), id.size());
    if (major != 2) slot.flags = static_cast<uint16_t>((area[at + 8] << 8) | area[at + 9]);
    slot.body_offset = body_offset;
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
