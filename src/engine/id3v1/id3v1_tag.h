// ID3v1 and ID3v1.1: the fixed 128-byte tag at the very end of MPEG and AAC
// data. Read and kept beside the primary tag, never used for the fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/native_tag.h"

namespace tagsmith::engine {

class Id3v1Tag final : public NativeTag {
 public:
  static constexpr size_t kSize = 128;

  // Parses the 128 bytes of a tag that starts with "TAG"; nullptr otherwise.
  static std::unique_ptr<Id3v1Tag> parse(std::span<const uint8_t> bytes);

  TagFormat format() const noexcept override { return TagFormat::Id3v1; }
  GenericTag to_generic() const override;

  // The write side (id3v1_editing.cpp): the fields are edited in place in
  // the stored bytes, Latin-1 text cut to its field's width. Only track
  // title, track artist, album title, track number (1 to 255, as ID3v1.1
  // stores it), year, genre (a name of the ID3v1 list) and comment are
  // accepted; a field holds one value, so appending replaces it.
  bool accepts(ItemKey key) const noexcept override;
  void remove_items(ItemKey key) override;
  void append_item(const TagItem& item) override;
  // Every field blank and no genre: the tag reads as no items.
  bool is_empty() const noexcept override;
  // The 128 bytes, as stored or as edited.
  Result<std::vector<uint8_t>> render(const WriteOptions& options) const override;

  // The stored bytes, kept as read (and edited in place) so that a save writes
  // them back unchanged.
  const std::array<uint8_t, kSize>& raw() const noexcept { return raw_; }
  // ID3v1.1 stores a track number in the last byte of the comment field.
  std::optional<uint8_t> track() const noexcept;
  uint8_t genre_code() const noexcept { return raw_[127]; }

 private:
  std::array<uint8_t, kSize> raw_{};
};

}  // namespace tagsmith::engine
