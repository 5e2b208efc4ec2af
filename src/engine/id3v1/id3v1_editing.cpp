// Editing the fields of an ID3v1 tag in its stored bytes.
#include <algorithm>
#include <optional>
#include <string>

#include "engine/generic/genres.h"
#include "engine/id3v1/id3v1_tag.h"
#include "engine/text/ascii.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

struct TextField {
  ItemKey key;
  size_t offset;
  size_t width;
};

// Offsets into the 128 bytes, after the three of "TAG". The comment covers bytes 97 to 126, so its
// last two are also the marker and number of ID3v1.1.
constexpr TextField kTextFields[] = {
    {ItemKey::TrackTitle, 3, 30}, {ItemKey::TrackArtist, 33, 30}, {ItemKey::AlbumTitle, 63, 30},
    {ItemKey::Year, 93, 4},       {ItemKey::Comment, 97, 30},
};

// ID3v1.1: a zero byte, then the track number, at the end of the comment.
constexpr size_t kTrackMarker = 125;
constexpr size_t kTrack = 126;
constexpr size_t kGenre = 127;
// 97 + 28 = 125: the shortened comment stops just before the track marker.
constexpr size_t kCommentWithTrack = 28;
constexpr uint8_t kNoGenre = 0xFF;

const TextField* text_field(ItemKey key) noexcept {
  for (const TextField& field : kTextFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

// A track number that ID3v1.1 can store: 1 to 255 in decimal digits.
std::optional<uint8_t> track_number(std::string_view text) noexcept {
  // Three digits at most keep the sum under 1000, so it cannot overflow. "007" gives 7, while "0",
  // "256" and "3/12" give nothing.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + unsigned(c - '0');
  }
  if (number == 0 || number > 255) return std::nullopt;
  return static_cast<uint8_t>(number);
}

std::optional<uint8_t> genre_code_of(std::string_view name) noexcept {
  for (size_t code = 0; code < kGenreCount; ++code) {
    // The loop stays below kGenreCount, where genre_name() has a name for each number, so the
    // result can be dereferenced.
    if (ascii_iequals(*genre_name(code), name)) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace

bool Id3v1Tag::accepts(ItemKey key) const noexcept {
  return text_field(key) || key == ItemKey::TrackNumber || key == ItemKey::Genre;
}

void Id3v1Tag::remove_items(ItemKey key) {
  if (const TextField* field = text_field(key)) {
    // With a track number stored, clearing all 30 bytes would erase it along with the comment.
    const size_t width = key == ItemKey::Comment && track() ? kCommentWithTrack : field->width;
    std::fill_n(raw_.begin() + static_cast<std::ptrdiff_t>(field->offset), width, uint8_t{0});
  } else if (key == ItemKey::TrackNumber) {
    // Zeroing the number is enough, since track() takes a zero there as no track. Without a track,
    // this byte may be comment text and is left alone.
    if (track()) raw_[kTrack] = 0;
  } else if (key == ItemKey::Genre) {
    // Zero would not do here, as it is the number of the first genre in the list.
    raw_[kGenre] = kNoGenre;
  }
}

void Id3v1Tag::append_item(const TagItem& item) {
  const std::string* text = item.text();
  // Locators, binary values and keys without a field are ignored, and the stored bytes stay as
  // they were.
  if (!text || !accepts(item.key)) return;
  if (const TextField* field = text_field(item.key)) {
    const size_t width = item.key == ItemKey::Comment && track() ? kCommentWithTrack : field->width;
    std::string latin1 = utf8_to_latin1(*text);
    // Cuts a long text and pads a short one with NULs, so that nothing of the old value is left
    // behind. The cut is made after the conversion, when one byte is one character.
    latin1.resize(width, '\0');
    std::copy(latin1.begin(), latin1.end(),
              raw_.begin() + static_cast<std::ptrdiff_t>(field->offset));
  } else if (item.key == ItemKey::TrackNumber) {
    if (auto number = track_number(*text)) {
      // Both bytes are needed for track() to see the number. They overwrite the end of a 30-byte
      // comment, which then reads as 28 bytes.
      raw_[kTrackMarker] = 0;
      raw_[kTrack] = *number;
    }
  } else if (auto code = genre_code_of(*text)) {
    // A name outside the list leaves the stored genre unchanged.
    raw_[kGenre] = *code;
  }
}

bool Id3v1Tag::is_empty() const noexcept {
  // As the view reads a field: up to the first NUL, trailing spaces dropped.
  const auto blank = [this](size_t offset, size_t width) {
    // Bytes behind the first NUL do not count, so leftovers there do not make the field filled.
    for (size_t i = offset; i < offset + width && raw_[i] != 0; ++i) {
      if (raw_[i] != ' ') return false;
    }
    return true;
  };
  for (const TextField& field : kTextFields) {
    const size_t width = field.key == ItemKey::Comment && track() ? kCommentWithTrack : field.width;
    if (!blank(field.offset, width)) return false;
  }
  // Codes from 192 to 255 have no name and read as no genre, not only 0xFF.
  return !track() && raw_[kGenre] >= kGenreCount;
}

Result<std::vector<uint8_t>> Id3v1Tag::render(const WriteOptions&) const {
  return std::vector<uint8_t>(raw_.begin(), raw_.end());
}

}  // namespace tagsmith::engine
