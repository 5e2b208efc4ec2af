// A generic tag as short lines of text ("TrackTitle=Song", "picture 3
// image/png Front 96"), so that tests compare whole tags in one expectation.
#pragma once

#include <string>
#include <vector>

#include "engine/generic/generic_tag.h"

namespace tagsmith::engine::testing {

inline std::vector<std::string> summary_of(const GenericTag& tag) {
  std::vector<std::string> lines;
  for (const TagItem& item : tag.items) {
    const std::string key = item.key == ItemKey::Unknown ? "?" + item.unknown_key
                                                         : std::string(item_key_name(item.key));
    lines.push_back(key + "=" + (item.text() ? *item.text() : "<not text>"));
  }
  for (const Picture& picture : tag.pictures) {
    lines.push_back("picture " + std::to_string(picture.type_code) + " " +
                    (picture.mime ? std::string(picture.mime->name()) : "-") + " " +
                    picture.description.value_or("-") + " " + std::to_string(picture.data.size()));
  }
  return lines;
}

}  // namespace tagsmith::engine::testing
