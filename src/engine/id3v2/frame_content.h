// From a frame's stored body to its content: the flag bytes that extend the
// frame header, frame-level unsynchronisation, decompression.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/error.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/shared_bytes.h"

namespace tagsmith::engine::id3v2 {

// Inflated bytes one tag may produce in all, whatever its frames declare.
inline constexpr size_t kMaxInflatedBytesPerTag = size_t{64} << 20;

struct ParsedFlags {
  FrameFlags flags;
  size_t header_extension = 0;  // bytes at the start of the body that belong to the header
};

// Reads the flag bytes of the tag's version and the bytes they add to the
// header (in ID3v2.3: decompressed size, encryption method, group; in ID3v2.4:
// group, encryption method, data length indicator). A body too short for
// them, and a compressed ID3v2.4 frame without a data length indicator, are
// errors.
Result<ParsedFlags> parse_frame_flags(std::span<const uint8_t> raw, uint16_t stored, uint8_t major,
                                      bool tag_unsynchronised);

// The data of the frame as stored: the body after the header extension, with
// frame-level unsynchronisation undone, still compressed or encrypted.
SharedBytes frame_data(const SharedBytes& raw, const ParsedFlags& parsed);

// The content of the frame: its data (see frame_data) inflated, unless the
// frame is encrypted (its content is then the encrypted data) or not
// compressed. Inflating draws on `inflate_budget`, the bytes the tag may still
// inflate.
Result<SharedBytes> frame_content(const SharedBytes& data, const FrameFlags& flags,
                                  size_t& inflate_budget);

}  // namespace tagsmith::engine::id3v2
