// Editing and rendering tags in the tests: the bytes a render gives, and
// the ID3v2.4 tags the tests expect, built with tag_builder.h.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "tag_reading.h"

namespace tagsmith::engine::testing {

inline constexpr size_t kDefaultPadding = 1024;

// The options of the tests that look at the frames of a render: the padding
// is always the preferred one, whatever space the tag was read from (the
// padding tests use the defaults).
inline WriteOptions frame_options() {
  WriteOptions options;
  options.keep_id3v2_space = false;
  return options;
}

// The render of a tag that must render (no bytes, with a test failure, if not).
inline Bytes render(const NativeTag& tag, const WriteOptions& options = frame_options()) {
  auto bytes = tag.render(options);
  if (!bytes) {
    ADD_FAILURE() << "tag did not render: " << bytes.error().text();
    return {};
  }
  return std::move(*bytes);
}

// An ID3v2.4 tag of these frames as a render writes it: no header flags,
// then the default padding.
inline Bytes v24_tag(const Bytes& frames, size_t padding = kDefaultPadding) {
  return tag(4, frames, 0, padding);
}

// The body of a text frame as edits write it: UTF-8, values separated by NUL.
inline Bytes utf8_text(std::string_view text) {
  return text_body(3, bytes_of(text));
}

// Every item of the view: key, value, language and description.
inline std::vector<std::string> full_item_texts(const GenericTag& tag) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.items) {
    texts.push_back(item_text(item) + " [" + item.language + "|" + item.description + "]");
  }
  return texts;
}

}  // namespace tagsmith::engine::testing
