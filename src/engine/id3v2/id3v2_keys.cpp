/*
 * Translates between generic keys and ID3v2 names through one constant table. The length of a
 * native name decides its kind: four characters make it a frame ID, any other length a TXXX
 * description. Lookups by frame ID or user text refuse names of the wrong kind before they reach
 * the table, and listing a key's elements applies the same test in the other direction.
 */
#include "engine/id3v2/id3v2_keys.h"

#include <array>

namespace tagsmith::engine {
namespace {

constexpr std::array kRows{
    KeyMapping{ItemKey::TrackTitle, "TIT2"},
    KeyMapping{ItemKey::AlbumTitle, "TALB"},
    KeyMapping{ItemKey::TrackArtist, "TPE1"},
    KeyMapping{ItemKey::TrackArtists, "ARTISTS"},
    KeyMapping{ItemKey::AlbumArtist, "TPE2"},
    KeyMapping{ItemKey::AlbumArtists, "ALBUMARTISTS"},
    KeyMapping{ItemKey::Genre, "TCON"},
    // A COMM frame reads as one of the two by its description
    // (id3v2_comment_key); the frame ID alone names neither.
    KeyMapping{ItemKey::Comment, "COMM"},
    KeyMapping{ItemKey::DescribedComment, "COMM"},
    // ffmpeg's comment.
    KeyMapping{ItemKey::AlternateComment, "comment"},
    KeyMapping{ItemKey::RecordingDate, "TDRC"},
    KeyMapping{ItemKey::OriginalReleaseDate, "TDOR"},
    KeyMapping{ItemKey::TrackNumber, "TRCK"},
    KeyMapping{ItemKey::TrackTotal, "TRCK"},
    KeyMapping{ItemKey::DiscNumber, "TPOS"},
    KeyMapping{ItemKey::DiscTotal, "TPOS"},
};

constexpr KeyTable kTable(kRows, KeyCase::AsciiInsensitive);

constexpr size_t kFrameIdSize = 4;

bool is_frame_id_row(std::string_view native) noexcept {
  return native.size() == kFrameIdSize;
}

}  // namespace

const KeyTable& id3v2_key_table() noexcept {
  return kTable;
}

std::optional<ItemKey> id3v2_key_for_frame(std::string_view frame_id) noexcept {
  if (!is_frame_id_row(frame_id)) return std::nullopt;
  return kTable.key_for(frame_id);
}

std::optional<ItemKey> id3v2_comment_key(std::string_view description) noexcept {
  // This test comes first because "iTunNORM" is not empty and would otherwise read as a
  // DescribedComment.
  if (is_itunes_machine_comment(description)) return std::nullopt;
  return description.empty() ? ItemKey::Comment : ItemKey::DescribedComment;
}

std::optional<ItemKey> id3v2_key_for_user_text(std::string_view description) noexcept {
  if (description.empty() || is_frame_id_row(description)) return std::nullopt;
  return kTable.key_for(description);
}

std::vector<Id3v2Element> id3v2_elements_for(ItemKey key) {
  std::vector<Id3v2Element> elements;
  for (std::string_view native : kTable.natives_for(key)) {
    // "TIT2" gives a frame ID without description; "ARTISTS", seven characters long, gives TXXX
    // with that description.
    elements.push_back(is_frame_id_row(native) ? Id3v2Element{native, {}}
                                               : Id3v2Element{"TXXX", native});
  }
  return elements;
}

bool is_itunes_machine_comment(std::string_view description) noexcept {
  // Case matters here, unlike in the table: "itunnorm" counts as an ordinary described comment.
  return description.starts_with("iTun");
}

std::optional<PositionKeys> id3v2_position_keys(std::string_view frame_id) noexcept {
  for (const PositionKeys keys : {PositionKeys{ItemKey::TrackNumber, ItemKey::TrackTotal},
                                  PositionKeys{ItemKey::DiscNumber, ItemKey::DiscTotal}}) {
    // Testing the number key is enough, since its total shares the same frame ID. The comparison
    // is exact, so "trck" finds no pair.
    if (kTable.write_name(keys.number) == frame_id) return keys;
  }
  return std::nullopt;
}

}  // namespace tagsmith::engine
