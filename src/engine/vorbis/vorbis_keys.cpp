/*
 * Maps Vorbis field names to generic item keys through one constant table, which is handed out by
 * reference. The names that carry pictures are not in that table; a separate check recognises
 * them.
 */
#include "engine/vorbis/vorbis_keys.h"

#include <array>

#include "engine/text/ascii.h"

namespace tagsmith::engine {
namespace {

// Put a further name for a key below the key's existing row: placed above, it would become the
// name that edits write.
constexpr std::array kVorbisKeys{
    KeyMapping{ItemKey::TrackTitle, "TITLE"},
    KeyMapping{ItemKey::TrackArtist, "ARTIST"},
    KeyMapping{ItemKey::TrackArtists, "ARTISTS"},
    KeyMapping{ItemKey::AlbumTitle, "ALBUM"},
    KeyMapping{ItemKey::AlbumArtist, "ALBUMARTIST"},
    KeyMapping{ItemKey::AlbumArtists, "ALBUMARTISTS"},
    KeyMapping{ItemKey::Genre, "GENRE"},
    KeyMapping{ItemKey::Comment, "COMMENT"},
    // ffmpeg and opusenc write the comment here.
    KeyMapping{ItemKey::AlternateComment, "DESCRIPTION"},
    KeyMapping{ItemKey::Year, "YEAR"},
    KeyMapping{ItemKey::RecordingDate, "DATE"},
    KeyMapping{ItemKey::OriginalReleaseDate, "ORIGINALDATE"},
    KeyMapping{ItemKey::TrackNumber, "TRACKNUMBER"},
    KeyMapping{ItemKey::TrackTotal, "TRACKTOTAL"},
    KeyMapping{ItemKey::TrackTotal, "TOTALTRACKS"},
    KeyMapping{ItemKey::DiscNumber, "DISCNUMBER"},
    KeyMapping{ItemKey::DiscTotal, "DISCTOTAL"},
    KeyMapping{ItemKey::DiscTotal, "TOTALDISCS"},
};

constexpr KeyTable kTable(kVorbisKeys, KeyCase::AsciiInsensitive);

}  // namespace

const KeyTable& vorbis_key_table() noexcept {
  return kTable;
}

// Includes COVERARTMIME, so neither a MIME type nor undecoded base64 text turns up as an unknown
// item.
bool is_picture_field_name(std::string_view name) noexcept {
  return ascii_iequals(name, kMetadataBlockPicture) || ascii_iequals(name, kCoverArt) ||
         ascii_iequals(name, kCoverArtMime);
}

}  // namespace tagsmith::engine
