// Reading built tags in the tests, and their generic view in a form that
// compares well: "Key=value" texts in item order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/id3v2/id3v2_model.h"
#include "engine/id3v2/id3v2_tag.h"
#include "tag_builder.h"

namespace tagsmith::engine::testing {

inline Result<std::unique_ptr<NativeTag>> try_parse(const Bytes& bytes, ReadOptions options = {}) {
  return parse_id3v2_tag(bytes, options);
}

// The tag of bytes that must parse (an empty tag, with a test failure, if not).
inline std::unique_ptr<Id3v2Tag> parse(const Bytes& bytes, ReadOptions options = {}) {
  auto tag = try_parse(bytes, options);
  if (!tag) {
    ADD_FAILURE() << "tag did not parse: " << tag.error().text();
    return std::make_unique<Id3v2Tag>(Id3v2Header{}, id3v2::SharedBytes{},
                                      std::vector<id3v2::Frame>{}, true);
  }
  return std::unique_ptr<Id3v2Tag>(static_cast<Id3v2Tag*>(tag->release()));
}

inline std::string item_text(const TagItem& item) {
  std::string key =
      item.key == ItemKey::Unknown ? item.unknown_key : std::string(item_key_name(item.key));
  if (const std::string* text = item.text()) return key + "=" + *text;
  if (const auto* locator = std::get_if<LocatorValue>(&item.value))
    return key + "->" + locator->url;
  return key + " (binary)";
}

inline std::vector<std::string> item_texts(const GenericTag& tag) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.items) texts.push_back(item_text(item));
  return texts;
}

// The items of a tag made of the given bytes.
inline std::vector<std::string> items_of(const Bytes& bytes, ReadOptions options = {}) {
  return item_texts(parse(bytes, options)->to_generic());
}

inline std::string error_text(const Bytes& bytes, ReadOptions options = {}) {
  auto tag = try_parse(bytes, options);
  if (tag) return "(parsed)";
  return tag.error().text();
}

inline ReadOptions strict() {
  ReadOptions options;
  options.parsing_mode = ParsingMode::Strict;
  return options;
}

}  // namespace tagsmith::engine::testing
