/*
 * Holds the constant table through which the APE tag's generic view and its edits translate
 * between generic keys and item keys.
 */
#include "engine/ape/ape_keys.h"

#include <array>

namespace tagsmith::engine {
namespace {

// The first row of a generic key is the name that writing uses.
constexpr std::array kApeKeys{
    KeyMapping{ItemKey::TrackTitle, "Title"},
    KeyMapping{ItemKey::TrackArtist, "Artist"},
    KeyMapping{ItemKey::TrackArtists, "Artists"},
    KeyMapping{ItemKey::AlbumTitle, "Album"},
    KeyMapping{ItemKey::AlbumArtist, "Album Artist"},
    KeyMapping{ItemKey::AlbumArtist, "ALBUMARTIST"},
    KeyMapping{ItemKey::AlbumArtists, "Album Artists"},
    KeyMapping{ItemKey::Genre, "Genre"},
    KeyMapping{ItemKey::Comment, "Comment"},
    KeyMapping{ItemKey::Year, "Year"},
    KeyMapping{ItemKey::TrackNumber, "Track"},
    KeyMapping{ItemKey::TrackTotal, "Track"},
    KeyMapping{ItemKey::DiscNumber, "Disc"},
    KeyMapping{ItemKey::DiscTotal, "Disc"},
};

// Ignoring case does not ignore the space, so "Album Artist" and "ALBUMARTIST" need a row each.
// Looking up "Track" must give TrackNumber, not TrackTotal: to_generic splits off the total only
// for the number key.
constexpr KeyTable kApeKeyTable(kApeKeys, KeyCase::AsciiInsensitive);

}  // namespace

const KeyTable& ape_key_table() noexcept {
  return kApeKeyTable;
}

}  // namespace tagsmith::engine
