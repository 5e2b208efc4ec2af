// What the edits by generic key (id3v2_editing.cpp, id3v2_replacing.cpp)
// share: the fields of decoded frames, and the frames an edit makes for a
// key's element.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/generic/generic_tag.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/id3v2_keys.h"

namespace tagsmith::engine::id3v2 {

// The fields of a frame that was decoded into them; nullptr otherwise.
template <class Fields>
Fields* decoded_fields(Frame& frame) {
  return frame.state == FrameState::Decoded ? std::get_if<Fields>(&frame.fields) : nullptr;
}
template <class Fields>
const Fields* decoded_fields(const Frame& frame) {
  return frame.state == FrameState::Decoded ? std::get_if<Fields>(&frame.fields) : nullptr;
}

// The position frame (TRCK, TPOS) with a part replaced (or removed, with
// nullopt); nullopt when neither part is left.
std::optional<Frame> with_position_part(const Frame& frame, bool number_part,
                                        std::optional<std::string> part);

// The description a COMM frame of the item gets: none for the plain comment,
// whatever the item says, so that it reads back as that key.
std::string comment_description(const TagItem& item);

// The frame for the element holding these values; a COMM frame takes the
// item's language.
Frame frame_of(const Id3v2Element& element, const TagItem& item, std::vector<std::string> values);

// The values of a decoded text, user text or comment frame; none otherwise.
std::vector<std::string> values_of(const Frame& frame);

}  // namespace tagsmith::engine::id3v2
