// Looking at what a container reader found, for the container tests.
#pragma once

#include <string>
#include <vector>

#include "engine/read_result.h"

namespace tagsmith::engine::testing {

inline std::vector<TagFormat> formats(const ReadResult& result) {
  std::vector<TagFormat> out;
  for (const auto& tag : result.tags) out.push_back(tag->format());
  return out;
}

// The first track title of the tag of this format; "" when there is none.
inline std::string title_of(const ReadResult& result, TagFormat format) {
  const NativeTag* tag = result.find(format);
  if (!tag) return {};
  const GenericTag generic = tag->to_generic();
  const TagItem* item = generic.first(ItemKey::TrackTitle);
  return item && item->text() ? *item->text() : std::string();
}

}  // namespace tagsmith::engine::testing
