// The native model of an APE tag: its items in stored order with their keys,
// flags and raw values, and the version and header/footer layout of the tag,
// so that a later save can write back what it did not change.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/native_tag.h"

namespace tagsmith::engine {

enum class ApeVersion : uint32_t {
  V1 = 1000,
  V2 = 2000,
};

// Bits 1-2 of an item's flags. APEv1 has no item types: all its items are text.
enum class ApeItemType : uint8_t {
  Text = 0,
  Binary = 1,
  Locator = 2,
  Reserved = 3,  // undefined; kept as opaque bytes
};

struct ApeItem {
  std::string key;  // as stored, case included
  uint32_t flags = 0;
  ApeItemType type = ApeItemType::Text;
  std::vector<uint8_t> value;  // as stored

  bool read_only() const noexcept { return (flags & 1u) != 0; }
  bool operator==(const ApeItem&) const = default;
};

// The tag-level flags of a footer or header.
inline constexpr uint32_t kApeReadOnlyFlag = 1u;
inline constexpr uint32_t kApeHasHeaderFlag = 1u << 31;
inline constexpr uint32_t kApeHasNoFooterFlag = 1u << 30;
inline constexpr uint32_t kApeIsHeaderFlag = 1u << 29;

class ApeTag final : public NativeTag {
 public:
  ApeTag(ApeVersion version, uint32_t flags, bool has_header, std::vector<ApeItem> items)
      : version_(version), flags_(flags), has_header_(has_header), items_(std::move(items)) {}

  TagFormat format() const noexcept override { return TagFormat::Ape; }
  // One generic item per value of an APE item (text items hold values
  // separated by NUL; "Track" and "Disc" values with a "/" give two); never
  // any pictures.
  GenericTag to_generic() const override;

  ApeVersion version() const noexcept { return version_; }
  // The tag flags of the footer, as stored.
  uint32_t flags() const noexcept { return flags_; }
  // Whether a header was found before the items (APEv2 only).
  bool has_header() const noexcept { return has_header_; }
  // The tags read from the end of the data always end with a footer.
  bool has_footer() const noexcept { return true; }
  const std::vector<ApeItem>& items() const noexcept { return items_; }

  // The write side (ape_editing.cpp, ape_render.cpp). Items of the keys of
  // the key table are UTF-8 text items; a key holds one item (APEv2 allows
  // no second item of a key, in any case), so a value added to a key that
  // has a text item joins it as one more NUL-separated value. "Track" and
  // "Disc" hold a number and a total each, as "3/12", "3" or "/12". Items
  // of other keys, binary and locator items and every item's flags stay as
  // read. Pictures are not stored: accepts_pictures() keeps its default
  // (false), and binary cover items are items like any other, kept.
  bool accepts(ItemKey key) const noexcept override;
  void remove_items(ItemKey key) override;
  void append_item(const TagItem& item) override;
  // One text item under the key's write name, the values NUL-separated, in
  // the place of the first item replaced (at the end when none was stored).
  // A "Track" or "Disc" item keeps its place and its other part: the new
  // part joins it as append_item joins it.
  void replace_items(ItemKey key, const std::vector<TagItem>& items) override;
  bool holds(ItemKey key) const override;
  bool is_empty() const noexcept override { return items_.empty(); }
  // An APEv2 tag with header and footer, whatever version was read; no
  // bytes at all for a tag without items (see ape_render.cpp).
  Result<std::vector<uint8_t>> render(const WriteOptions& options) const override;

 private:
  ApeVersion version_;
  uint32_t flags_;
  bool has_header_;
  std::vector<ApeItem> items_;
};

}  // namespace tagsmith::engine
