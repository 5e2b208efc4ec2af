// The editing half of the Vorbis comment model (vorbis_comments.h).
#include <algorithm>
#include <iterator>
#include <optional>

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

// NAME=value for a text or locator item, NAME the key's first name in the
// key table; nothing for other values.
std::optional<CommentField> field_of(const TagItem& item) {
  const std::string* text = item.text();
  const auto* locator = std::get_if<LocatorValue>(&item.value);
  if (!text && !locator) return std::nullopt;
  return CommentField{std::string(*vorbis_key_table().write_name(item.key)),
                      text ? *text : locator->url, std::nullopt};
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
  if (const auto keys = position_keys(item.key)) split_position_fields(keys->first, keys->second);
  if (auto field = field_of(item)) fields_.push_back(std::move(*field));
}

void VorbisComments::replace_items(ItemKey key, const std::vector<TagItem>& items) {
  if (!accepts(key)) return;
  if (const auto keys = position_keys(key)) split_position_fields(keys->first, keys->second);
  std::vector<CommentField> added;
  for (const TagItem& item : items) {
    if (item.key != key) continue;
    if (auto field = field_of(item)) added.push_back(std::move(*field));
  }
  const auto first = std::find_if(fields_.begin(), fields_.end(), [&](const CommentField& field) {
    return has_name_of(field, key);
  });
  // The new fields go where the first replaced one was: the fields before
  // it stay before them, those after it (replaced ones aside) after them.
  const auto place = static_cast<size_t>(first - fields_.begin());
  std::erase_if(fields_, [&](const CommentField& field) { return has_name_of(field, key); });
  fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(place),
                 std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

bool VorbisComments::holds(ItemKey key) const {
  if (key == ItemKey::Unknown) {
    return std::any_of(fields_.begin(), fields_.end(), [](const CommentField& field) {
      return !field.unnamed && !is_picture_field_name(field.name) &&
             !vorbis_key_table().key_for(field.name);
    });
  }
  if (!accepts(key)) return false;
  const auto reads_as = [&](ItemKey stored) {
    return std::any_of(fields_.begin(), fields_.end(), [&](const CommentField& field) {
      return !field.picture && has_name_of(field, stored);
    });
  };
  if (reads_as(key)) return true;
  // Without a total field, a number field of the form "N/M" gives the total.
  const auto keys = position_keys(key);
  if (!keys || key != keys->second) return false;
  return std::any_of(fields_.begin(), fields_.end(), [&](const CommentField& field) {
    return !field.picture && has_name_of(field, keys->first) &&
           field.value.find('/') != std::string::npos;
  });
}

// Pictures stay where they were read (picture fields in the fields, block
// pictures in block_pictures_), bytes and place: an edit takes out the ones
// it removes and puts a new one beside the others, so that a cover write
// leaves every other picture as it was stored.
//
// Legacy covers pair with COVERARTMIME fields by position: the first
// COVERARTMIME field names the type of the first COVERART field, and so on.
// A removed cover leaves with its MIME field, so the pairs after it stay
// pairs; a COVERART field that did not decode is no picture and stays.
void VorbisComments::remove_pictures(const std::function<bool(uint32_t type_code)>& which) {
  const auto removed = [&](const CommentField& field) {
    return field.picture.has_value() && which(field.picture->type_code);
  };
  std::vector<bool> cover_removed;
  for (const CommentField& field : fields_) {
    if (is_named(field, kCoverArt)) cover_removed.push_back(removed(field));
  }
  size_t mime_index = 0;
  std::erase_if(fields_, [&](const CommentField& field) {
    if (is_named(field, kCoverArtMime)) {
      const size_t index = mime_index++;
      return index < cover_removed.size() && cover_removed[index];
    }
    return removed(field);
  });
  const size_t blocks_before = block_pictures_.size();
  std::erase_if(block_pictures_,
                [&](const FlacPicture& picture) { return which(picture.type_code); });
  if (block_pictures_.size() != blocks_before) pictures_edited_ = true;
}

// First: before every stored picture. Where the pictures live in fields
// (Ogg) and the tag has a picture field, that is a new field before the
// first one; otherwise the head of block_pictures_ (in FLAC after pictures
// that some writers put in the comment fields, which stay there). Last: the
// end of block_pictures_, which follows the fields in either home.
void VorbisComments::add_picture(Picture picture, PicturePlace place) {
  FlacPicture stored = flac_picture_from(std::move(picture));
  if (place == PicturePlace::First && picture_home_ == PictureHome::Fields) {
    const auto first = std::find_if(fields_.begin(), fields_.end(),
                                    [](const CommentField& field) { return field.picture; });
    if (first != fields_.end()) {
      fields_.insert(first,
                     CommentField{std::string(kMetadataBlockPicture), {}, std::move(stored)});
      return;
    }
  }
  pictures_edited_ = true;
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
