// The editing half of the Vorbis comment model (vorbis_comments.h).
#include <algorithm>
#include <iterator>

#include "engine/generic/position_text.h"
#include "engine/text/ascii.h"
#include "engine/vorbis/vorbis_comments.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

// A key can have several field names, and a match on one is enough.
bool has_name_of(const CommentField& field, ItemKey key) {
  if (field.unnamed) return false;
  const KeyTable& keys = vorbis_key_table();
  for (const std::string_view native : keys.natives_for(key)) {
    if (keys.matches(native, field.name)) return true;
  }
  return false;
}

bool is_named(const CommentField& field, std::string_view name) {
  return !field.unnamed && ascii_iequals(field.name, name);
}

// The number key and the total key of the position a key belongs to.
std::optional<std::pair<ItemKey, ItemKey>> position_keys(ItemKey key) {
  switch (key) {
    case ItemKey::TrackNumber:
    case ItemKey::TrackTotal: return std::pair{ItemKey::TrackNumber, ItemKey::TrackTotal};
    case ItemKey::DiscNumber:
    case ItemKey::DiscTotal: return std::pair{ItemKey::DiscNumber, ItemKey::DiscTotal};
    default: return std::nullopt;
  }
}

}  // namespace

const std::string& VorbisComments::vendor() const noexcept {
  // Gives a tag without a vendor something that outlives the call, as the result is a reference.
  static const std::string kNone;
  return vendor_ ? *vendor_ : kNone;
}

// The editing methods test this first and then use the write name without checking it again.
bool VorbisComments::accepts(ItemKey key) const noexcept {
  return key != ItemKey::Unknown && vorbis_key_table().write_name(key).has_value();
}

void VorbisComments::split_position_fields(ItemKey number, ItemKey total) {
  // Taken once, before the loop adds total fields: in a tag without a total, "2/8" and a later
  // "3/9" each get their own total field.
  const bool has_total = std::any_of(fields_.begin(), fields_.end(),
                                     [&](const CommentField& f) { return has_name_of(f, total); });
  const std::string total_name(*vorbis_key_table().write_name(total));
  for (size_t i = 0; i < fields_.size(); ++i) {
    CommentField& field = fields_[i];
    if (!has_name_of(field, number) || field.value.find('/') == std::string::npos) continue;
    PositionText parts = split_position_text(field.value, PositionTrim::WhiteSpace);
    // Stored before the insertion below, which may move the fields in memory and leave this
    // reference dangling. The loop goes by index for the same reason.
    field.value = std::move(parts.number);
    if (has_total || !parts.total) continue;
    const auto at = fields_.begin() + static_cast<std::ptrdiff_t>(i + 1);
    fields_.insert(at, CommentField{total_name, std::move(*parts.total), std::nullopt});
    // Steps over the total field just inserted.
    ++i;
  }
}

void VorbisComments::remove_items(ItemKey key) {
  if (!accepts(key)) return;
  // Splitting comes before erasing. With a lone "2/8", removing the number leaves a total of 8,
  // and removing the total leaves the number 2; without the split, the first would lose both and
  // the second would find nothing to remove.
  if (const auto keys = position_keys(key)) split_position_fields(keys->first, keys->second);
  std::erase_if(fields_, [&](const CommentField& field) { return has_name_of(field, key); });
}

void VorbisComments::append_item(const TagItem& item) {
  if (!accepts(item.key)) return;
  const std::string* text = item.text();
  const auto* locator = std::get_if<LocatorValue>(&item.value);
  // An item of another kind returns before the split, so the tag stays untouched.
  if (!text && !locator) return;
  if (const auto keys = position_keys(item.key)) split_position_fields(keys->first, keys->second);
  fields_.push_back({std::string(*vorbis_key_table().write_name(item.key)),
                     text ? *text : locator->url, std::nullopt});
}

// Legacy covers pair with COVERARTMIME fields by position: the first
// COVERARTMIME field names the type of the first COVERART field, and so on.
// A decoded cover leaves with its MIME field; a COVERART field that did not
// decode stays with its own, and a MIME field without a cover goes.
void VorbisComments::take_over_picture_fields() {
  // The takeover happens once; after it, block_pictures_ is already the full list.
  if (pictures_edited_) return;
  pictures_edited_ = true;
  // Filled in a pass of its own, since a MIME field can precede its cover. If the first of two
  // covers decoded and the second did not, this holds false, true: the first MIME field goes and
  // the second stays.
  std::vector<bool> cover_stays;
  for (const CommentField& field : fields_) {
    if (is_named(field, kCoverArt)) cover_stays.push_back(!field.picture);
  }
  std::vector<FlacPicture> pictures;
  std::vector<CommentField> kept;
  kept.reserve(fields_.size());
  size_t mime_index = 0;
  for (CommentField& field : fields_) {
    // The whole field goes, including any stored text kept beside the picture.
    if (field.picture) {
      pictures.push_back(std::move(*field.picture));
      continue;
    }
    if (is_named(field, kCoverArtMime)) {
      // Counts dropped MIME fields too, so that positions still line up with the covers.
      const size_t index = mime_index++;
      if (index >= cover_stays.size() || !cover_stays[index]) continue;
    }
    kept.push_back(std::move(field));
  }
  fields_ = std::move(kept);
  // Field pictures go ahead of the block pictures, the order in which the generic view lists them.
  pictures.insert(pictures.end(), std::make_move_iterator(block_pictures_.begin()),
                  std::make_move_iterator(block_pictures_.end()));
  block_pictures_ = std::move(pictures);
}

void VorbisComments::remove_pictures(const std::function<bool(uint32_t type_code)>& which) {
  // Runs even if no picture matches, so the tag counts as edited after this call. It also lets the
  // test below see pictures that were held in fields.
  take_over_picture_fields();
  std::erase_if(block_pictures_,
                [&](const FlacPicture& picture) { return which(picture.type_code); });
}

void VorbisComments::add_picture(Picture picture, PicturePlace place) {
  // Done before inserting, so that First means ahead of the pictures taken from fields as well.
  take_over_picture_fields();
  FlacPicture stored = flac_picture_from(std::move(picture));
  if (place == PicturePlace::First) {
    block_pictures_.insert(block_pictures_.begin(), std::move(stored));
  } else {
    block_pictures_.push_back(std::move(stored));
  }
}

bool VorbisComments::is_empty() const noexcept {
  // A vendor string or trailing bytes alone still count as empty.
  return fields_.empty() && block_pictures_.empty();
}

}  // namespace tagsmith::engine
