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

}  // namespace tagsmith::engine
