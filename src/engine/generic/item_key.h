// The closed set of generic keys: roles that mean the same in every tag
// format. A stored key without a role is kept as an unknown key with its text.
#pragma once

#include <span>
#include <string_view>

namespace tagsmith::engine {

enum class ItemKey {
  TrackTitle,
  AlbumTitle,
  TrackArtist,   // the single track artist
  TrackArtists,  // the multi-valued track artists
  AlbumArtist,   // the single album artist
  AlbumArtists,  // the multi-valued album artists
  Genre,
  Comment,  // the plain comment (ID3v2: a COMM frame without description)
  // A comment stored under a description (ID3v2 COMM frames other than the
  // iTunes machine comments, which read as unknown items).
  DescribedComment,
  // Where other writers put the comment: Vorbis DESCRIPTION (ffmpeg,
  // opusenc), ID3v2 TXXX "comment" (ffmpeg).
  AlternateComment,
  Year,
  RecordingDate,
  OriginalReleaseDate,
  TrackNumber,
  TrackTotal,
  DiscNumber,
  DiscTotal,
  Unknown,  // a key of unknown meaning; the item keeps the stored key text
};

// The engine's name of a key, as error texts print it ("TrackTitle").
std::string_view item_key_name(ItemKey key) noexcept;

// Every key but Unknown, in declaration order.
std::span<const ItemKey> known_item_keys() noexcept;

}  // namespace tagsmith::engine
