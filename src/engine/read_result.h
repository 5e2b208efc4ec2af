// What reading one source gives: its file type and the tags found in it, at
// most one per tag format, in the order they appear in the file.
#pragma once

#include <memory>
#include <vector>

#include "engine/file_type.h"
#include "engine/native_tag.h"

namespace tagsmith::engine {

struct ReadResult {
  FileType file_type = FileType::Mpeg;
  std::vector<std::unique_ptr<NativeTag>> tags;

  // The tag of this format, if the file has one.
  const NativeTag* find(TagFormat format) const noexcept {
    for (const auto& tag : tags) {
      if (tag->format() == format) return tag.get();
    }
    return nullptr;
  }

  // Takes the tag of this format out of the result, if the file has one.
  std::unique_ptr<NativeTag> take(TagFormat format) noexcept {
    for (auto& tag : tags) {
      if (tag && tag->format() == format) return std::move(tag);
    }
    return nullptr;
  }
};

}  // namespace tagsmith::engine
