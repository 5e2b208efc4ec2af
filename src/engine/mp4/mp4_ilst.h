// The MP4 ilst tag as stored: its item atoms in atom order and the bytes they
// were read from. Everything the engine does not interpret (unknown atoms,
// damaged atoms, children of an item other than its data atoms) is kept as
// stored bytes, so that a save writes back every item the caller did not
// change exactly as it was read. Where the tag sits in the file is the
// container layout's business (mp4_layout.h), not the tag's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/shared_bytes.h"
#include "engine/mp4/ilst_item.h"
#include "engine/mp4/number_pair.h"
#include "engine/native_tag.h"

namespace tagsmith::engine {

class Mp4Ilst final : public NativeTag {
 public:
  // covr stores no picture type; every covr picture is the front cover.
  static constexpr uint32_t kCoverPictureType = 3;

  // An empty tag.
  Mp4Ilst() = default;
  // `ilst_box` holds the whole ilst box as stored; every range of `items`
  // is relative to its first byte.
  Mp4Ilst(SharedBytes ilst_box, std::vector<mp4::IlstItem> items, bool read_pictures);

  TagFormat format() const noexcept override { return TagFormat::Mp4Ilst; }
  // Text and number atoms become items, covr data atoms pictures (front
  // covers: MP4 stores no picture type); damaged atoms are left out.
  GenericTag to_generic() const override;

  // The keys of the key table. A track or disc number or total is stored in
  // the trkn or disk pair (number_pair.h); text goes into a data atom of
  // type UTF-8, binary data into one of the implicit type.
  bool accepts(ItemKey key) const noexcept override;
  // Removes every intact atom that reads as the key (genre: "\xA9gen" and
  // gnre); of a trkn or disk pair only the part of the key is cleared, and
  // the atom goes once neither part is set.
  void remove_items(ItemKey key) override;
  // Adds a data atom to the last intact atom of the key's write name, or a
  // new atom after the others; a pair part goes into the first data atom of
  // the pair that does not have it set yet.
  void append_item(const TagItem& item) override;

  // The new atom takes the place of the first intact atom of the key, with
  // one data atom per item (a list: several data atoms in one atom), and the
  // other atoms of the key go. A stored data atom that already holds its
  // value as it would be written is kept as stored, so an atom replaced by
  // its own values keeps its bytes. A trkn or disk part is written into the
  // pair where it is stored.
  void replace_items(ItemKey key, const std::vector<TagItem>& items) override;
  bool holds(ItemKey key) const override;

  bool accepts_pictures() const noexcept override { return true; }
  // Every covr picture has the front-cover type, so this removes all of them
  // or none. The next picture added goes where the first covr atom was.
  void remove_pictures(const std::function<bool(uint32_t type_code)>& which) override;
  // A covr data atom whose type code names the MIME type (JPEG, PNG, BMP,
  // GIF; implicit for any other); type and description are not stored. The
  // covr atom it makes, when there is none, takes the place of the one that
  // remove_pictures() removed, else goes after the others.
  void add_picture(Picture picture, PicturePlace place) override;

  // A tag that was given a value it cannot store is not empty: its save
  // must fail rather than write nothing.
  bool is_empty() const noexcept override { return items_.empty() && !unstorable_; }
  // The ilst box, each item as stored unless an edit changed it. Fails when
  // an edit gave a value the tag cannot store (a track number above 65535).
  Result<std::vector<uint8_t>> render(const WriteOptions& options) const override;
  // Written straight into `out`, in one reservation of the exact size.
  Result<void> render_into(std::vector<uint8_t>& out, const WriteOptions& options,
                           size_t spare = 0) const override;
  // The size of the ilst box that render() gives, known before rendering.
  uint64_t rendered_size() const noexcept;

  const std::vector<mp4::IlstItem>& items() const noexcept { return items_; }

  // The stored bytes of a range or a whole atom of the tag (a range outside
  // them is a programming error and aborts).
  std::span<const uint8_t> bytes(const mp4::ByteRange& range) const noexcept;
  std::span<const uint8_t> bytes(const mp4::BoxHeader& box) const noexcept {
    return bytes(mp4::ByteRange{box.offset, box.size});
  }
  // The same bytes sharing the memory the tag was read into, or the memory
  // of the atom an edit built.
  SharedBytes shared_bytes(const mp4::ByteRange& range) const;

 private:
  // A part of the atoms built by edits, at `offset` of the tag's ranges.
  struct Segment {
    uint64_t offset = 0;
    SharedBytes bytes;
  };

  // Where the next atom built by an edit starts in the tag's ranges.
  uint64_t next_offset() const noexcept;
  // The bytes of a range in the parts that hold them, in order: one for a
  // stored atom, several for a cover atom built by an edit.
  std::vector<SharedBytes> pieces(const mp4::ByteRange& range) const;
  // Stores the bytes of a new or changed atom and parses them; the item
  // replaces items_[index] or, with `insert`, goes before it.
  void store_atom(size_t index, std::vector<uint8_t> atom, bool insert);
  // Stores a cover atom built in parts (its pictures are shared, not
  // copied) and the item the parts make, which the caller worked out.
  void store_parts(size_t index, std::vector<SharedBytes> parts, mp4::IlstItem item, bool insert);
  void place_item(size_t index, mp4::IlstItem item, bool insert);
  // Every erase of an item goes through here, which keeps cover_place_ on
  // the item it points at.
  void erase_item(size_t index);
  // Where a new atom goes: after the others, but before a damaged rest of
  // the ilst, which would otherwise swallow it when the tag is read again.
  size_t append_position() const noexcept;
  void append_pair_part(ItemKey key, const TagItem& item);
  // replace_items for a trkn or disk part; false (nothing changed) when the
  // value is not one the pair stores in place.
  bool replace_pair_part(ItemKey key, const TagItem& item);
  // Clears the key's part of the pair atom at `index`, in its data atoms
  // from `from_data` on; the atom goes when no part is left set in it.
  void clear_pair_part(size_t index, mp4::PairSlot slot, size_t from_data = 0);
  // The atom at `index` with its data atoms replaced by the values (an atom
  // of the write name in its place when it has another name).
  std::vector<uint8_t> with_values(size_t index, std::string_view write_name,
                                   const std::vector<TagItem>& items) const;

  // The ranges of items_ index the stored atoms and, behind them, the atoms
  // built by edits, each in segments of its own (a cover atom in several: a
  // picture of hundreds of MB is shared with whoever gave it). Bytes of atoms
  // that an edit replaced or removed stay unused until the tag is dropped.
  SharedBytes stored_;
  std::vector<Segment> added_;
  std::vector<mp4::IlstItem> items_;
  bool read_pictures_ = true;
  // Where remove_pictures() took the first covr atom out, while no covr atom
  // is stored: the index the next new covr atom goes to.
  std::optional<size_t> cover_place_;
  // What the first value that could not be stored was, for render().
  std::optional<std::string> unstorable_;
};

}  // namespace tagsmith::engine
