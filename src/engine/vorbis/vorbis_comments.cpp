#include "engine/vorbis/vorbis_comments.h"

#include "engine/text/encoding.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {

GenericTag VorbisComments::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::VorbisComments;
  tag.items.reserve(fields_.size());
  const KeyTable& keys = vorbis_key_table();
  for (const CommentField& field : fields_) {
    if (field.picture) {
      tag.pictures.push_back(field.picture->to_picture());
      continue;
    }
    if (is_picture_field_name(field.name)) continue;
    if (const auto key = keys.key_for(field.name)) {
      tag.items.push_back(text_item(*key, sanitize_utf8(field.value)));
    } else {
      tag.items.push_back(unknown_text_item(sanitize_utf8(field.name), sanitize_utf8(field.value)));
    }
  }
  for (const FlacPicture& picture : block_pictures_) tag.pictures.push_back(picture.to_picture());
  return tag;
}

}  // namespace tagsmith::engine
