/*
 * Gives generic keys their fixed names and lists them for callers that loop over them. Both
 * functions return views of static storage, so a result stays valid without an owner. The switch
 * and the array are kept by hand, and a new ItemKey value has to go into both.
 */
#include "engine/generic/item_key.h"

#include <array>

namespace tagsmith::engine {

std::string_view item_key_name(ItemKey key) noexcept {
  switch (key) {
    case ItemKey::TrackTitle: return "TrackTitle";
    case ItemKey::AlbumTitle: return "AlbumTitle";
    case ItemKey::TrackArtist: return "TrackArtist";
    case ItemKey::TrackArtists: return "TrackArtists";
    case ItemKey::AlbumArtist: return "AlbumArtist";
    case ItemKey::AlbumArtists: return "AlbumArtists";
    case ItemKey::Genre: return "Genre";
    case ItemKey::Comment: return "Comment";
    case ItemKey::DescribedComment: return "DescribedComment";
    case ItemKey::AlternateComment: return "AlternateComment";
    case ItemKey::Year: return "Year";
    case ItemKey::RecordingDate: return "RecordingDate";
    case ItemKey::OriginalReleaseDate: return "OriginalReleaseDate";
    case ItemKey::TrackNumber: return "TrackNumber";
    case ItemKey::TrackTotal: return "TrackTotal";
    case ItemKey::DiscNumber: return "DiscNumber";
    case ItemKey::DiscTotal: return "DiscTotal";
    case ItemKey::Unknown: return "Unknown";
  }
  // Reached only by a value that is no enumerator, such as a cast integer. Without a default
  // label, compilers can warn about a key that has no case.
  return "Unknown";
}

std::span<const ItemKey> known_item_keys() noexcept {
  // Static because the returned span only points at the array. Its length is deduced, so a
  // forgotten key shortens the list without a compile error.
  static constexpr std::array kKeys{
      ItemKey::TrackTitle,
      ItemKey::AlbumTitle,
      ItemKey::TrackArtist,
      ItemKey::TrackArtists,
      ItemKey::AlbumArtist,
      ItemKey::AlbumArtists,
      ItemKey::Genre,
      ItemKey::Comment,
      ItemKey::DescribedComment,
      ItemKey::AlternateComment,
      ItemKey::Year,
      ItemKey::RecordingDate,
      ItemKey::OriginalReleaseDate,
      ItemKey::TrackNumber,
      ItemKey::TrackTotal,
      ItemKey::DiscNumber,
      ItemKey::DiscTotal,
  };
  return kKeys;
}

}  // namespace tagsmith::engine
