// What reading one source gives: its file type, the tags found in it, at
// most one per tag format, in the order they appear in the file, and the
// layout a save works from.
#pragma once

#include <memory>
#include <vector>

#include "engine/container_layout.h"
#include "engine/file_type.h"
#include "engine/native_tag.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {

struct ReadResult {
  FileType file_type = FileType::Mpeg;
  std::vector<std::unique_ptr<NativeTag>> tags;
  // Null when the container reader keeps no layout (its file type cannot be
  // saved yet).
  std::unique_ptr<const ContainerLayout> layout;

  // The tag of this format, if the file has one.
  const NativeTag* find(TagFormat format) const noexcept {
    for (const auto& tag : tags) {
      if (tag->format() == format) return tag.get();
    }
    return nullptr;
  }
  NativeTag* find(TagFormat format) noexcept {
    for (auto& tag : tags) {
      if (tag->format() == format) return tag.get();
    }
    return nullptr;
  }

  // Takes the tag of this format out of the result, if the file has one.
  std::unique_ptr<NativeTag> take(TagFormat format) noexcept {
    for (auto it = tags.begin(); it != tags.end(); ++it) {
      if ((*it)->format() == format) {
        std::unique_ptr<NativeTag> tag = std::move(*it);
        tags.erase(it);
        return tag;
      }
    }
    return nullptr;
  }

  // Stores the tag in place of the one of the same format, or after the
  // others when there is none. Refuses (and stores nothing) when the file
  // type cannot carry the format; gives whether the tag was stored.
  bool insert(std::unique_ptr<NativeTag> tag) {
    if (!tag || !file_type_carries(file_type, tag->format())) return false;
    for (auto& existing : tags) {
      if (existing->format() == tag->format()) {
        existing = std::move(tag);
        return true;
      }
    }
    tags.push_back(std::move(tag));
    return true;
  }
};

}  // namespace tagsmith::engine
