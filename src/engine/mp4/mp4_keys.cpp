/*
 * Ties the engine's generic keys to MP4 atom names through one constant table of rows. key_table()
 * hands that table out for exact lookups, while key_for_name() walks the same rows with
 * names_match(), which is looser for freeform names. freeform_key() and split_freeform_key() join
 * and part the text form in which freeform names are compared.
 */
#include "engine/mp4/mp4_keys.h"

#include <array>

namespace tagsmith::engine::mp4 {
namespace {

// "\xA9" stands alone in each literal: a following hexadecimal letter
// ("\xA9" "alb") would otherwise become part of the escape.
constexpr std::array kRows{
    KeyMapping{ItemKey::TrackTitle,
               "\xA9"
               "nam"},
    KeyMapping{ItemKey::TrackArtist,
               "\xA9"
               "ART"},
    KeyMapping{ItemKey::TrackArtists, "----:com.apple.iTunes:ARTISTS"},
    KeyMapping{ItemKey::AlbumTitle,
               "\xA9"
               "alb"},
    KeyMapping{ItemKey::AlbumArtist, "aART"},
    KeyMapping{ItemKey::AlbumArtists, "----:com.apple.iTunes:ALBUMARTISTS"},
    KeyMapping{ItemKey::Genre,
               "\xA9"
               "gen"},
    KeyMapping{ItemKey::Genre, "gnre"},
    KeyMapping{ItemKey::Comment,
               "\xA9"
               "cmt"},
    KeyMapping{ItemKey::RecordingDate,
               "\xA9"
               "day"},
    KeyMapping{ItemKey::TrackNumber, "trkn"},
    KeyMapping{ItemKey::TrackTotal, "trkn"},
    KeyMapping{ItemKey::DiscNumber, "disk"},
    KeyMapping{ItemKey::DiscTotal, "disk"},
};

// An atom name is four bytes compared as they are: "trkN" is not "trkn".
constexpr KeyTable kTable(kRows, KeyCase::Sensitive);

bool is_freeform(std::string_view name) noexcept {
  return name.starts_with(kFreeformPrefix);
}

}  // namespace

const KeyTable& key_table() noexcept {
  return kTable;
}

// The looser comparison needs the prefix on both sides; a freeform name never equals a four-byte
// one.
bool names_match(std::string_view a, std::string_view b) noexcept {
  if (is_freeform(a) && is_freeform(b)) return ascii_iequals(a, b);
  return a == b;
}

// The first matching row wins, so "trkn" gives TrackNumber, not TrackTotal, and "disk" gives
// DiscNumber.
std::optional<ItemKey> key_for_name(std::string_view name) noexcept {
  for (const KeyMapping& row : kRows) {
    if (names_match(row.native, name)) return row.key;
  }
  return std::nullopt;
}

std::string freeform_key(std::string_view mean, std::string_view name) {
  std::string key(kFreeformPrefix);
  key += mean;
  key += ':';
  key += name;
  return key;
}

std::optional<FreeformName> split_freeform_key(std::string_view key) noexcept {
  if (!key.starts_with(kFreeformPrefix)) return std::nullopt;
  key.remove_prefix(kFreeformPrefix.size());
  // Split at the first colon behind the prefix: "----:a:b:c" gives mean "a" and name "b:c", so a
  // mean with a colon does not survive the round trip through freeform_key(). Both parts are views
  // into the caller's text and must not outlive it.
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return FreeformName{key.substr(0, colon), key.substr(colon + 1)};
}

}  // namespace tagsmith::engine::mp4
