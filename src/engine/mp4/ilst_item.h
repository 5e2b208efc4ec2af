// The parsed form of the children of ilst: one item atom per tag field, each
// with its data atoms. The payloads stay in the bytes they were read from;
// an item refers to them by their place in those bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/byte_range.h"
#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

using engine::ByteRange;

// The well-known types of a data atom that the reader interprets.
namespace data_type {
inline constexpr uint32_t kImplicit = 0;
inline constexpr uint32_t kUtf8 = 1;
inline constexpr uint32_t kUtf16 = 2;
inline constexpr uint32_t kUtf8Sort = 4;
inline constexpr uint32_t kUtf16Sort = 5;
inline constexpr uint32_t kGif = 12;
inline constexpr uint32_t kJpeg = 13;
inline constexpr uint32_t kPng = 14;
inline constexpr uint32_t kBmp = 27;
}  // namespace data_type

struct DataAtom {
  uint8_t version = 0;
  uint32_t type_code = 0;  // the low 24 bits of the first word
  uint32_t locale = 0;
  ByteRange payload;
};

struct IlstItem {
  // The whole item atom. Its stored bytes are what a save writes back when
  // the item is unchanged, whatever the reader made of them.
  BoxHeader header;
  // False when the atom is damaged inside (a child past its end, a data atom
  // too short to hold its type and locale, ...): such an item is kept as
  // bytes only and gives no value.
  bool intact = true;
  // The "mean" and "name" texts of a freeform ("----") atom.
  std::optional<std::string> mean;
  std::optional<std::string> name;
  std::vector<DataAtom> data;

  const FourCC& type() const noexcept { return header.type; }
  bool is_freeform() const noexcept { return header.type == box::kFreeform; }
  // The rest of an ilst after an item header that could not be decoded: no
  // header of its own, and nothing after it can be found.
  bool is_damaged_rest() const noexcept { return header.header_size == 0; }
};

}  // namespace tagsmith::engine::mp4
