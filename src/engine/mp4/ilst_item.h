// The parsed form of the children of ilst: one item atom per tag field, each
// with its data atoms. The payloads stay in the bytes they were read from;
// an item refers to them by their place in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

// A run of bytes, by its place in the file.
struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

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
};

// Where the tag sits in the box tree, and the boxes around it that the reader
// does not interpret (hdlr, free, other children of udta and meta), so that a
// save can rebuild udta and meta around a new ilst.
struct TagLocation {
  BoxHeader udta;
  std::vector<BoxHeader> udta_children;  // in file order, meta among them
  BoxHeader meta;
  // The ISO form of meta carries a version and flags word before its
  // children; the QuickTime form does not.
  bool meta_is_full_box = true;
  uint32_t meta_version_flags = 0;
  std::vector<BoxHeader> meta_children;  // in file order, ilst among them
  BoxHeader ilst;
};

}  // namespace tagsmith::engine::mp4
