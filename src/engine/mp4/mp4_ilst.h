// The MP4 ilst tag as stored: its item atoms in atom order, the bytes they
// were read from, and where the tag sits in the file. Everything the engine
// does not interpret (unknown atoms, damaged atoms, hdlr and the other
// children of meta and udta) is kept as stored bytes for a later save.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/mp4/ilst_item.h"
#include "engine/native_tag.h"

namespace tagsmith::engine {

class Mp4Ilst final : public NativeTag {
 public:
  // `source` holds the file's bytes from `source_offset` on and covers the
  // whole udta box of `location`; every range of `items` lies inside it.
  Mp4Ilst(std::vector<uint8_t> source, uint64_t source_offset, mp4::TagLocation location,
          std::vector<mp4::IlstItem> items, bool read_pictures);

  TagFormat format() const noexcept override { return TagFormat::Mp4Ilst; }
  // Text and number atoms become items, covr data atoms pictures (front
  // covers: MP4 stores no picture type); damaged atoms are left out.
  GenericTag to_generic() const override;

  const std::vector<mp4::IlstItem>& items() const noexcept { return items_; }
  const mp4::TagLocation& location() const noexcept { return location_; }

  // The stored bytes of a range or a whole box inside the source (a range
  // outside it is a programming error and aborts).
  std::span<const uint8_t> bytes(const mp4::ByteRange& range) const noexcept;
  std::span<const uint8_t> bytes(const mp4::BoxHeader& box) const noexcept {
    return bytes(mp4::ByteRange{box.offset, box.size});
  }

 private:
  std::vector<uint8_t> source_;
  uint64_t source_offset_;
  mp4::TagLocation location_;
  std::vector<mp4::IlstItem> items_;
  bool read_pictures_;
};

}  // namespace tagsmith::engine
