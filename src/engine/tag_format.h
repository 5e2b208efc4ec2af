// Tag formats, and which one is primary for each file type.
#pragma once

#include <string_view>

#include "engine/file_type.h"

namespace tagsmith::engine {

enum class TagFormat {
  Id3v2,
  Ape,
  VorbisComments,
  Mp4Ilst,
  Id3v1,
  RiffInfo,
  AiffText,
};

std::string_view tag_format_name(TagFormat format) noexcept;

// The only tag format that the tag operations read, create, change and empty.
TagFormat primary_tag_format(FileType type) noexcept;

// Whether a file of the type can hold a tag of the format: its primary
// format, and the formats of the tags a save keeps beside it (an ID3v2 tag at
// the start of a FLAC, Monkey's Audio, Musepack or WavPack file, an ID3v1 tag
// at the end of MPEG audio). A tag of another format is refused by a save
// unless it is empty, and then removed.
bool file_type_carries(FileType type, TagFormat format) noexcept;

}  // namespace tagsmith::engine
