#include "engine/vorbis/vorbis_comments.h"

#include "engine/text/encoding.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

// Text fields become items through the key table, in field order; the
// pictures of the fields come in field order, then the block pictures, each
// made by `picture_of` (which copies or moves the bytes).
template <class Fields, class Pictures, class PictureOf>
GenericTag build_generic(Fields& fields, Pictures& block_pictures, PictureOf picture_of) {
  GenericTag tag;
  tag.format = TagFormat::VorbisComments;
  tag.items.reserve(fields.size());
  const KeyTable& keys = vorbis_key_table();
  for (auto& field : fields) {
    if (field.picture) {
      tag.pictures.push_back(picture_of(*field.picture));
      continue;
    }
    if (field.unnamed || is_picture_field_name(field.name)) continue;
    if (const auto key = keys.key_for(field.name)) {
      tag.items.push_back(text_item(*key, sanitize_utf8(field.value)));
    } else {
      tag.items.push_back(unknown_text_item(sanitize_utf8(field.name), sanitize_utf8(field.value)));
    }
  }
  for (auto& picture : block_pictures) tag.pictures.push_back(picture_of(picture));
  return tag;
}

}  // namespace

GenericTag VorbisComments::to_generic() const {
  return build_generic(fields_, block_pictures_,
                       [](const FlacPicture& picture) { return picture.to_picture(); });
}

GenericTag VorbisComments::into_generic() && {
  return build_generic(fields_, block_pictures_,
                       [](FlacPicture& picture) { return std::move(picture).into_picture(); });
}

}  // namespace tagsmith::engine
