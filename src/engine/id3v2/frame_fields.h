// Decoding the fields of the frame kinds the engine reads: text, user text,
// comment, URL, user URL and picture frames. Other frames keep their content
// uninterpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/error.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/read_options.h"

namespace tagsmith::engine::id3v2 {

enum class FrameKind { Text, UserText, Comment, Url, UserUrl, Picture, Other };

// The kind of a frame by its ID in ID3v2.3/2.4 terms (see layout_id).
FrameKind frame_kind(std::string_view layout_id) noexcept;

// Text values one tag may hold in all; more are dropped, so that a tag of
// separators cannot become millions of values. A frame decoded once they are
// spent still keeps its first value.
inline constexpr size_t kMaxValuesPerTag = size_t{1} << 16;

// Decodes the content of a frame of the given layout. `major` selects the
// ID3v2.2 picture layout and encodings; `value_budget` is how many text values
// the tag may still add, and is reduced by those decoded. A content too short
// for its fields, a bad encoding byte or an unknown ID3v2.2 image format are
// errors; in strict mode so is a language code that is not ASCII.
Result<FrameFields> decode_fields(std::string_view layout_id, std::span<const uint8_t> content,
                                  uint8_t major, ParsingMode mode, size_t& value_budget);

}  // namespace tagsmith::engine::id3v2
