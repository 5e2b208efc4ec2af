// A two-way mapping between generic keys and one format's native keys, kept
// as data. Several native keys may map to one generic key (Vorbis TRACKTOTAL
// and TOTALTRACKS); the first row of a generic key names the native key that
// writing uses, and removing a generic key removes every native key of its rows.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/generic/item_key.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine {

struct KeyMapping {
  ItemKey key;
  std::string_view native;
};

enum class KeyCase { Sensitive, AsciiInsensitive };

class KeyTable {
 public:
  constexpr KeyTable(std::span<const KeyMapping> rows, KeyCase key_case) noexcept
      : rows_(rows), case_(key_case) {}

  // The generic key of a native key (the first matching row), if it has one.
  std::optional<ItemKey> key_for(std::string_view native) const noexcept {
    for (const KeyMapping& row : rows_) {
      if (matches(row.native, native)) return row.key;
    }
    return std::nullopt;
  }

  // Every native key that reads as this generic key, write name first.
  std::vector<std::string_view> natives_for(ItemKey key) const {
    std::vector<std::string_view> natives;
    for (const KeyMapping& row : rows_) {
      if (row.key == key) natives.push_back(row.native);
    }
    return natives;
  }

  // The native key that writing uses for this generic key.
  std::optional<std::string_view> write_name(ItemKey key) const noexcept {
    for (const KeyMapping& row : rows_) {
      if (row.key == key) return row.native;
    }
    return std::nullopt;
  }

  bool matches(std::string_view a, std::string_view b) const noexcept {
    return case_ == KeyCase::Sensitive ? a == b : ascii_iequals(a, b);
  }

  std::span<const KeyMapping> rows() const noexcept { return rows_; }

 private:
  std::span<const KeyMapping> rows_;
  KeyCase case_;
};

}  // namespace tagsmith::engine
