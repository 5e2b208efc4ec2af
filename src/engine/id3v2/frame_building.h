// The frames that edits make: ID3v2.4 frames without flags, text in UTF-8
// (encoding 3), whose content and fields say the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generic/generic_tag.h"
#include "engine/id3v2/id3v2_frame.h"

namespace tagsmith::engine::id3v2 {

// A text frame (T*** but TXXX): the values separated by NUL.
Frame text_frame(std::string_view id, std::vector<std::string> values);

// Gives `made`, a text frame of one value that replaces the ID3v2.4 text
// frame `stored` of one value in UTF-8, a NUL after its value when the stored
// one has one (as mutagen and the taggers built on it write): readers take it
// for the end of the value, and a new text as long as the old keeps the frame
// as long, so that nothing behind it in the tag moves.
void keep_terminator(const Frame& stored, Frame& made);

// A TXXX frame: the description, NUL, the values separated by NUL.
Frame user_text_frame(std::string description, std::vector<std::string> values);

// A COMM frame: the three-letter language, the description, the text.
Frame comment_frame(std::string language, std::string description, std::vector<std::string> values);

// An APIC frame: the MIME type in Latin-1 (empty when the picture has none),
// the picture type, the description (empty when none) and the bytes, which
// the frame shares rather than copies (Frame::image_after_content). A type
// code past what the byte holds is stored as 0 (other).
Frame picture_frame(const Picture& picture);

}  // namespace tagsmith::engine::id3v2
