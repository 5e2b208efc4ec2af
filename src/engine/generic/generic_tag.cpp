/*
 * Holds the parts of the generic view that need code: recognising picture MIME types, finding an
 * item by key, and building text items. Two spellings of a known type become equal MimeType
 * values, because parse() keeps only the kind and name() supplies the text.
 */
#include "engine/generic/generic_tag.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tagsmith::engine {
namespace {

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower() is undefined for negative values, which a plain char above 0x7F can have.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

MimeType MimeType::parse(std::string_view text) {
  struct Known {
    std::string_view name;
    Kind kind;
  };
  static constexpr std::array kKnown{
      Known{"image/png", Kind::Png},  Known{"image/jpeg", Kind::Jpeg},
      Known{"image/jpg", Kind::Jpeg}, Known{"image/tiff", Kind::Tiff},
      Known{"image/bmp", Kind::Bmp},  Known{"image/gif", Kind::Gif},
  };
  for (const Known& known : kKnown) {
    // The given spelling is dropped, so "IMAGE/JPG" comes back from name() as "image/jpeg".
    if (equals_ascii_case_insensitive(text, known.name)) return MimeType(known.kind, {});
  }
  return MimeType(Kind::Other, std::string(text));
}

std::string_view MimeType::name() const noexcept {
  switch (kind_) {
    case Kind::Png: return "image/png";
    case Kind::Jpeg: return "image/jpeg";
    case Kind::Tiff: return "image/tiff";
    case Kind::Bmp: return "image/bmp";
    case Kind::Gif: return "image/gif";
    case Kind::Other: return other_;
  }
  return other_;
}

const TagItem* GenericTag::first(ItemKey key) const noexcept {
  for (const TagItem& item : items) {
    // With several items of one key, tag order decides; the pointer is valid only while items is
    // not changed.
    if (item.key == key) return &item;
  }
  return nullptr;
}

TagItem text_item(ItemKey key, std::string text) {
  TagItem item;
  item.key = key;
  item.value = TextValue{std::move(text)};
  return item;
}

TagItem unknown_text_item(std::string key_text, std::string text) {
  TagItem item;
  item.key = ItemKey::Unknown;
  item.unknown_key = std::move(key_text);
  item.value = TextValue{std::move(text)};
  return item;
}

}  // namespace tagsmith::engine
