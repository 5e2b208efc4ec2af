// The format-independent view of one tag: items in tag order and pictures in
// tag order. Each format computes it from its own native model (see
// engine/native_tag.h); nothing is written back from it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/generic/item_key.h"
#include "engine/io/shared_bytes.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {

struct TextValue {
  std::string text;
  bool operator==(const TextValue&) const = default;
};
struct LocatorValue {
  std::string url;
  bool operator==(const LocatorValue&) const = default;
};
struct BinaryValue {
  std::vector<uint8_t> bytes;
  bool operator==(const BinaryValue&) const = default;
};
using ItemValue = std::variant<TextValue, LocatorValue, BinaryValue>;

struct TagItem {
  ItemKey key = ItemKey::Unknown;
  std::string unknown_key;  // the stored key text, for ItemKey::Unknown only
  ItemValue value;
  std::string language = "XXX";
  std::string description;

  // The text of a text value; nullptr for locators and binary data.
  const std::string* text() const noexcept {
    const auto* t = std::get_if<TextValue>(&value);
    return t ? &t->text : nullptr;
  }
  bool operator==(const TagItem&) const = default;
};

// A picture's MIME type: five known types, or other text kept as stored.
class MimeType {
 public:
  enum class Kind { Png, Jpeg, Tiff, Bmp, Gif, Other };

  // Recognises the known types without regard to ASCII case, "image/jpg" as
  // JPEG; anything else is kept as given.
  static MimeType parse(std::string_view text);
  static MimeType known(Kind kind) { return MimeType(kind, {}); }

  Kind kind() const noexcept { return kind_; }
  // "image/png", ... for the known types; the stored text otherwise.
  std::string_view name() const noexcept;
  bool operator==(const MimeType&) const = default;

 private:
  MimeType(Kind kind, std::string other) : kind_(kind), other_(std::move(other)) {}
  Kind kind_;
  std::string other_;
};

struct Picture {
  // The ID3v2 picture-type code: 0 to 20, or any other number read from a file.
  uint32_t type_code = 0;
  std::optional<MimeType> mime;
  std::optional<std::string> description;
  // Often a part of the buffer the tag was read into (see shared_bytes.h).
  SharedBytes data;
  bool operator==(const Picture&) const = default;
};

struct GenericTag {
  TagFormat format = TagFormat::Id3v2;
  std::vector<TagItem> items;
  std::vector<Picture> pictures;

  // The first item with this key, if any.
  const TagItem* first(ItemKey key) const noexcept;
};

// Shorthand for the common case of a text item with a known key.
TagItem text_item(ItemKey key, std::string text);
TagItem unknown_text_item(std::string key_text, std::string text);

}  // namespace tagsmith::engine
