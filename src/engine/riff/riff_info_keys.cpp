/*
 * Holds a compile-time table that pairs RIFF INFO subchunk ids with generic keys and hands it out
 * by reference.
 */
#include "engine/riff/riff_info_keys.h"

#include <array>

namespace tagsmith::engine {
namespace {

// ITRK and IPRT both give TrackNumber, so a list holding both yields that key twice.
constexpr std::array kRows{
    KeyMapping{ItemKey::TrackTitle, "INAM"},    KeyMapping{ItemKey::TrackArtist, "IART"},
    KeyMapping{ItemKey::AlbumTitle, "IPRD"},    KeyMapping{ItemKey::Comment, "ICMT"},
    KeyMapping{ItemKey::RecordingDate, "ICRD"}, KeyMapping{ItemKey::Genre, "IGNR"},
    KeyMapping{ItemKey::TrackNumber, "ITRK"},   KeyMapping{ItemKey::TrackNumber, "IPRT"},
};

// Subchunk ids are four-character codes, compared exactly.
constexpr KeyTable kTable(kRows, KeyCase::Sensitive);

}  // namespace

const KeyTable& riff_info_keys() noexcept {
  return kTable;
}

}  // namespace tagsmith::engine
