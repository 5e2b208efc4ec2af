// The edits that the save tests make to a primary tag as the merge of a tag
// record makes them: for each field of the record, the items of its keys
// removed, then the new ones appended in order (the merge writes some keys
// together: the artist and the list of artists, the year and the recording
// date). Each test keeps its own record as a table of such fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/native_tag.h"
#include "support/fixtures.h"

namespace tagsmith::engine::testing {

struct FieldText {
  ItemKey key;
  std::string text;
};

// The keys of one field of a record with their new texts.
using RecordField = std::vector<FieldText>;

inline void merge_record_fields(NativeTag& tag, const std::vector<RecordField>& fields) {
  for (const RecordField& field : fields) {
    for (const FieldText& item : field) tag.remove_items(item.key);
    for (const FieldText& item : field) tag.append_item(text_item(item.key, item.text));
  }
}

// Every key and text of the record, in order.
inline std::vector<FieldText> record_texts(const std::vector<RecordField>& fields) {
  std::vector<FieldText> texts;
  for (const RecordField& field : fields) texts.insert(texts.end(), field.begin(), field.end());
  return texts;
}

// A picture of the type with the bytes of a fixture file.
inline Picture fixture_picture(uint32_t type, const std::string& file, MimeType::Kind kind,
                               std::optional<std::string> description = std::nullopt) {
  Picture picture;
  picture.type_code = type;
  picture.mime = MimeType::known(kind);
  picture.description = std::move(description);
  picture.data = fixture_bytes(file);
  return picture;
}

}  // namespace tagsmith::engine::testing
