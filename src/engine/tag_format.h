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

// Whether a save can write a tag of the format into a file of the type. A
// tag that a file holds although its type cannot carry it (an ID3v2 tag at
// the start of a FLAC, Monkey's Audio or Musepack file) is read, but a save
// removes it when it is empty and fails otherwise.
bool file_type_carries(FileType type, TagFormat format) noexcept;

}  // namespace tagsmith::engine
