// How generic keys are stored in ID3v2: the key table (data, both ways) and
// the position frames that hold two keys.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/generic/key_table.h"

namespace tagsmith::engine {

// Generic key <-> frame ID (four characters) or TXXX description (any other
// length), compared without regard to ASCII case. A TXXX description that is
// empty or four characters long is never looked up, so it cannot be mistaken
// for a frame ID. The first row of a key is the one writing uses.
const KeyTable& id3v2_key_table() noexcept;

// The generic key of a frame ID (TIT2, TRCK, ...), if it has one. COMM
// frames read by their description instead (id3v2_comment_key).
std::optional<ItemKey> id3v2_key_for_frame(std::string_view frame_id) noexcept;

// The generic key of a COMM frame by its description: Comment without one,
// DescribedComment with one, none for the iTunes machine comments.
std::optional<ItemKey> id3v2_comment_key(std::string_view description) noexcept;

// The generic key of a TXXX frame by its description, if it is mapped.
std::optional<ItemKey> id3v2_key_for_user_text(std::string_view description) noexcept;

// A native element that reads as a generic key: a frame ID, or a TXXX frame
// with a description (matched without regard to ASCII case).
struct Id3v2Element {
  std::string_view frame_id;
  std::string_view description;  // TXXX only
  bool operator==(const Id3v2Element&) const = default;
};

// Every element that reads as the key, write form first: what removing the
// key must remove (TrackArtists: TXXX "ARTISTS" in any case).
std::vector<Id3v2Element> id3v2_elements_for(ItemKey key);

// COMM frames whose description begins with "iTun" (iTunNORM, iTunSMPB, ...)
// hold iTunes' volume and gapless figures, not a comment: they read as items
// of unknown meaning, and no comment key removes or replaces them.
bool is_itunes_machine_comment(std::string_view description) noexcept;

// The keys of a frame whose value is "number/total" (TRCK, TPOS), which has
// a row for each of them.
struct PositionKeys {
  ItemKey number;
  ItemKey total;
};
std::optional<PositionKeys> id3v2_position_keys(std::string_view frame_id) noexcept;

}  // namespace tagsmith::engine
