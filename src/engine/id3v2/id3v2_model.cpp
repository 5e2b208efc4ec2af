/*
 * Finds the frames that stand for a generic key by testing each one against the key's native
 * elements.
 */
#include "engine/id3v2/id3v2_model.h"

#include "engine/id3v2/id3v2_keys.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine {

std::vector<size_t> Id3v2Tag::frames_reading_as(ItemKey key) const {
  const std::vector<Id3v2Element> elements = id3v2_elements_for(key);
  const auto reads_as_key = [&](const id3v2::Frame& frame) {
    for (const Id3v2Element& element : elements) {
      if (frame.id != element.frame_id) continue;
      // A COMM frame reads as the plain or the described comment by its
      // description, once that could be read.
      if (const auto* comment = std::get_if<id3v2::CommentFields>(&frame.fields)) {
        if (id3v2_comment_key(comment->description) == key) return true;
        continue;
      }
      // A COMM frame without readable fields counts for neither comment key; the next test would
      // match it to both, as COMM elements carry no description.
      if (element.frame_id == "COMM") continue;
      if (element.description.empty()) return true;
      const auto* user_text = std::get_if<id3v2::UserTextFields>(&frame.fields);
      if (user_text && ascii_iequals(user_text->description, element.description)) return true;
    }
    return false;
  };
  // The indexes ascend without duplicates; replace_items relies on that when it erases from the
  // back and inserts at the first.
  std::vector<size_t> indexes;
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (reads_as_key(frames_[i])) indexes.push_back(i);
  }
  return indexes;
}

}  // namespace tagsmith::engine
