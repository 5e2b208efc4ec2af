// Box headers: a 32-bit size and a name, a 64-bit size when the 32-bit size
// is 1, "to the end of the parent" when it is 0, and a 16-byte extended type
// after a "uuid" name. A decoded header always lies inside its parent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/error.h"
#include "engine/mp4/fourcc.h"

namespace tagsmith::engine::mp4 {

// The largest header: 32-bit size, name, 64-bit size, extended type.
inline constexpr size_t kMaxHeaderSize = 32;

struct BoxHeader {
  FourCC type{};
  uint64_t offset = 0;       // of the first header byte, from the start of the file
  uint64_t size = 0;         // of the whole box, header included
  uint32_t header_size = 8;  // 8, 16 with a 64-bit size, +16 with an extended type
  bool size_to_end = false;  // the stored size was 0
  std::optional<std::array<uint8_t, 16>> user_type;

  uint64_t end() const noexcept { return offset + size; }
  // Whether the size is stored in the 64-bit field after the name.
  bool has_large_size() const noexcept { return header_size == 16 || header_size == 32; }
  uint64_t payload_offset() const noexcept { return offset + header_size; }
  uint64_t payload_size() const noexcept { return size - header_size; }
};

// Decodes the header at the start of `head`, which holds the first bytes of
// the box (kMaxHeaderSize of them, or all there are before `room` ends).
// `offset` is where the box starts in the file and `room` how many bytes the
// parent has left from there. Fails when the header is cut short, when the
// size is smaller than the header, and when the box extends past `room`.
Result<BoxHeader> decode_box_header(std::span<const uint8_t> head, uint64_t offset, uint64_t room);

// As decode_box_header, but a box that extends past `room` is given with its
// stored size rather than refused; the caller decides what it may keep.
Result<BoxHeader> decode_box_header_unbounded(std::span<const uint8_t> head, uint64_t offset,
                                              uint64_t room);

}  // namespace tagsmith::engine::mp4
