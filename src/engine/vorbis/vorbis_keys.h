// The Vorbis comment field names with a generic meaning, and the names of
// the fields that carry pictures rather than text.
#pragma once

#include <string_view>

#include "engine/generic/key_table.h"

namespace tagsmith::engine {

// Field names compared without regard to ASCII case; where two names read as
// one key (TRACKTOTAL and TOTALTRACKS), the first is the one writing uses.
const KeyTable& vorbis_key_table() noexcept;

// A base64 FLAC picture structure.
inline constexpr std::string_view kMetadataBlockPicture = "METADATA_BLOCK_PICTURE";
// Legacy cover art: base64 image bytes, with the MIME type in a COVERARTMIME field.
inline constexpr std::string_view kCoverArt = "COVERART";
inline constexpr std::string_view kCoverArtMime = "COVERARTMIME";

// True for the three names above: such fields never become text items.
bool is_picture_field_name(std::string_view name) noexcept;

}  // namespace tagsmith::engine
