#include "engine/aiff/aiff_text_keys.h"

#include <array>

namespace tagsmith::engine {
namespace {

constexpr std::array kRows{
    KeyMapping{ItemKey::TrackTitle, "NAME"},
    KeyMapping{ItemKey::TrackArtist, "AUTH"},
    KeyMapping{ItemKey::Comment, "ANNO"},
};

// Chunk ids are four-character codes, compared exactly.
constexpr KeyTable kTable(kRows, KeyCase::Sensitive);

// The copyright notice has no generic key; it is kept as an unknown key.
constexpr std::string_view kCopyright = "(c) ";

}  // namespace

const KeyTable& aiff_text_keys() noexcept {
  return kTable;
}

bool is_aiff_text_chunk(std::string_view id) noexcept {
  return id == kCopyright || kTable.key_for(id).has_value();
}

}  // namespace tagsmith::engine
