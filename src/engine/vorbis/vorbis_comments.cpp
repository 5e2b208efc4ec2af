#include "engine/vorbis/vorbis_comments.h"

#include <optional>
#include <string>

#include "engine/generic/position_text.h"
#include "engine/text/encoding.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

// The total key of a number key whose field some taggers write as "2/8".
std::optional<ItemKey> total_key_of(ItemKey number_key) noexcept {
  if (number_key == ItemKey::TrackNumber) return ItemKey::TrackTotal;
  if (number_key == ItemKey::DiscNumber) return ItemKey::DiscTotal;
  return std::nullopt;
}

// Whether a text field of the tag reads as `key`, whatever its value.
template <class Fields>
bool has_field_for(const Fields& fields, const KeyTable& keys, ItemKey key) {
  for (const auto& field : fields) {
    if (!field.picture && keys.key_for(field.name) == key) return true;
  }
  return false;
}

// TRACKNUMBER=2/8 (and DISCNUMBER=1/2) as kid3, ffmpeg and oggenc write
// them: the part before the first "/" is the number; the part after it is
// the total only when no total field (TRACKTOTAL, TOTALTRACKS; DISCTOTAL,
// TOTALDISCS) is there to give it, even one without a number. A value
// without "/" stays as stored.
void add_number_field(GenericTag& tag, ItemKey number_key, ItemKey total_key, std::string value,
                      bool has_total_field) {
  if (value.find('/') == std::string::npos) {
    tag.items.push_back(text_item(number_key, std::move(value)));
    return;
  }
  PositionText position = split_position_text(value, PositionTrim::WhiteSpace);
  tag.items.push_back(text_item(number_key, std::move(position.number)));
  if (!has_total_field) tag.items.push_back(text_item(total_key, std::move(*position.total)));
}

// Text fields become items through the key table, in field order; the
// pictures of the fields come in field order, then the block pictures, each
// made by `picture_of` (which copies or moves the bytes).
template <class Fields, class Pictures, class PictureOf>
GenericTag build_generic(Fields& fields, Pictures& block_pictures, PictureOf picture_of) {
  GenericTag tag;
  tag.format = TagFormat::VorbisComments;
  tag.items.reserve(fields.size());
  const KeyTable& keys = vorbis_key_table();
  const bool has_track_total = has_field_for(fields, keys, ItemKey::TrackTotal);
  const bool has_disc_total = has_field_for(fields, keys, ItemKey::DiscTotal);
  for (auto& field : fields) {
    if (field.picture) {
      tag.pictures.push_back(picture_of(*field.picture));
      continue;
    }
    if (field.unnamed || is_picture_field_name(field.name)) continue;
    if (const auto key = keys.key_for(field.name)) {
      if (const auto total_key = total_key_of(*key)) {
        const bool has_total = *total_key == ItemKey::TrackTotal ? has_track_total : has_disc_total;
        add_number_field(tag, *key, *total_key, sanitize_utf8(field.value), has_total);
      } else {
        tag.items.push_back(text_item(*key, sanitize_utf8(field.value)));
      }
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
