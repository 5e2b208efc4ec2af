// Editing and saving built or fixture bytes through the MP4 layout, for the
// write tests: every plan is applied both in place and to new bytes, as
// save() and save_to_bytes() do, and the two must agree. (These tests link
// the MP4 part alone, so they call the layout and the plan functions
// directly rather than the engine's save.)
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_layout.h"
#include "read_helpers.h"
#include "support/layout_saving.h"

namespace tagsmith::engine::mp4::testing {

using Edit = std::function<void(NativeTag&)>;

// The file's ilst, an empty one inserted when it has none.
inline NativeTag& primary_tag(ReadResult& result) {
  if (result.find(TagFormat::Mp4Ilst) == nullptr) result.insert(std::make_unique<Mp4Ilst>());
  return *result.find(TagFormat::Mp4Ilst);
}

inline const mp4::FileLayout& layout_of(const ReadResult& result) {
  return dynamic_cast<const Mp4Layout&>(*result.layout).file();
}

// Reads `file`, applies `edit` to its ilst (an empty one when it has none)
// and saves.
inline Result<engine::testing::LayoutSave> save_edited(const Bytes& file, const Edit& edit) {
  auto result = read_bytes(file);
  if (!result) return unexpected(std::move(result).error());
  edit(primary_tag(*result));
  return engine::testing::save_with_layout(file, *result);
}

// Reads `file`, replaces its ilst by an empty one (as a clear does) and saves.
inline Result<engine::testing::LayoutSave> save_cleared(const Bytes& file) {
  auto result = read_bytes(file);
  if (!result) return unexpected(std::move(result).error());
  result->insert(std::make_unique<Mp4Ilst>());
  return engine::testing::save_with_layout(file, *result);
}

// Replaces the key's items by one text item, as the merge does.
inline Edit set_text(ItemKey key, std::string value) {
  return [key, value](NativeTag& tag) { tag.insert_item(text_item(key, value)); };
}

// A picture of `size` bytes, PNG by its MIME type.
inline Picture png_picture(size_t size, uint8_t fill = 0x5A) {
  Picture picture;
  picture.type_code = 3;
  picture.mime = MimeType::known(MimeType::Kind::Png);
  picture.data = std::vector<uint8_t>(size, fill);
  return picture;
}

}  // namespace tagsmith::engine::mp4::testing
