/*
 * Reads a 128-byte ID3v1 tag and gives its generic view. parse() only checks the size and the
 * "TAG" mark and copies the bytes; the fields are decoded from that copy each time to_generic() is
 * called, so edits to the bytes show up in the next view.
 */
#include "engine/id3v1/id3v1_tag.h"

#include <algorithm>
#include <string>

#include "engine/generic/genres.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

// A fixed-width Latin-1 field: ends at the first NUL, trailing spaces dropped.
std::string field_text(std::span<const uint8_t> field) {
  auto end = std::find(field.begin(), field.end(), uint8_t{0});
  size_t length = static_cast<size_t>(end - field.begin());
  while (length > 0 && field[length - 1] == ' ') --length;
  return latin1_to_utf8(field.first(length));
}

}  // namespace

std::unique_ptr<Id3v1Tag> Id3v1Tag::parse(std::span<const uint8_t> bytes) {
  // The size is compared first, so the three bytes are read only when they exist.
  if (bytes.size() != kSize || bytes[0] != 'T' || bytes[1] != 'A' || bytes[2] != 'G') {
    return nullptr;
  }
  auto tag = std::make_unique<Id3v1Tag>();
  std::copy(bytes.begin(), bytes.end(), tag->raw_.begin());
  return tag;
}

std::optional<uint8_t> Id3v1Tag::track() const noexcept {
  // Bytes 0 and 5 mean track 5. A comment that fills all 30 bytes has text in byte 125 and so
  // gives no track.
  if (raw_[125] == 0 && raw_[126] != 0) return raw_[126];
  return std::nullopt;
}

GenericTag Id3v1Tag::to_generic() const {
  const std::span<const uint8_t> raw(raw_);
  GenericTag tag;
  tag.format = TagFormat::Id3v1;
  auto add = [&](ItemKey key, std::string text) {
    if (!text.empty()) tag.items.push_back(text_item(key, std::move(text)));
  };
  add(ItemKey::TrackTitle, field_text(raw.subspan(3, 30)));
  add(ItemKey::TrackArtist, field_text(raw.subspan(33, 30)));
  add(ItemKey::AlbumTitle, field_text(raw.subspan(63, 30)));
  add(ItemKey::Year, field_text(raw.subspan(93, 4)));
  // Leaves the marker and the track number out of the comment.
  add(ItemKey::Comment, field_text(raw.subspan(97, track() ? 28 : 30)));
  if (auto number = track()) add(ItemKey::TrackNumber, std::to_string(*number));
  if (auto genre = genre_name(genre_code())) add(ItemKey::Genre, std::string(*genre));
  return tag;
}

}  // namespace tagsmith::engine
