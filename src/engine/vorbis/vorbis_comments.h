// Vorbis comments: the primary tag of FLAC, Ogg Vorbis, Opus and Speex.
//
// The model keeps what was stored: the vendor string, every field in order
// with its name and value as stored (fields without a name too), and the
// pictures. A picture field that decodes (METADATA_BLOCK_PICTURE, or legacy
// COVERART) holds the decoded picture instead of its base64 text, which a
// writer encodes again; one that does not decode keeps its text and is left
// out of the generic view.
//
// Writing. Edits by generic key act on the fields through the key table
// (vorbis_keys.h). render() gives the comment structure: the vendor string,
// the field count and the fields, without a container's framing (the Vorbis
// framing bit, the "OpusTags" magic); fields that were not changed come out
// as they were stored.
//
// Pictures. A picture stays where it was read, its bytes as stored:
// picture fields in the fields (a FLAC file's comment may hold some too),
// FLAC PICTURE blocks in block_pictures(). remove_pictures() takes out the
// pictures it selects, wherever they are; add_picture() puts a new one first
// or last in the picture list (see there). So a cover write leaves every
// other picture field and picture block as it was. A container stores
// block_pictures() in its own way: FLAC as PICTURE blocks
// (render_structure(PictureHome::Blocks) leaves them out), Ogg as
// METADATA_BLOCK_PICTURE fields after the other fields
// (render_structure(PictureHome::Fields) adds them). pictures_edited() says
// whether block_pictures() changed since it was read, so that FLAC writes
// them in place of its stored PICTURE blocks; it is true for a new tag (the
// default constructor: what a clear stores), whose block_pictures() replace
// the file's from the start. A picture is never stored twice, and a save
// that edits no picture keeps every picture as it was.
//
// A new tag has no vendor string either: the container writes the vendor of
// the structure the tag replaces (render_structure's `vendor_if_none`), so a
// cleared file keeps its encoder's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native_tag.h"
#include "engine/vorbis/flac_picture.h"

namespace tagsmith::engine {

struct CommentField {
  std::string name;   // as stored, in its stored case
  std::string value;  // as stored; see `picture`
  // The decoded picture of a picture field. `value` is then empty, unless
  // encoding the picture again would not give the stored text back (base64
  // without its padding, bytes after the picture data), in which case the
  // stored text is kept to be written back.
  std::optional<FlacPicture> picture;
  // A field stored without "=", or with nothing before it: `value` holds its
  // whole text, written back as it is; never an item.
  bool unnamed = false;
  bool operator==(const CommentField&) const = default;
};

// Where a container stores the pictures of block_pictures().
enum class PictureHome {
  Fields,  // METADATA_BLOCK_PICTURE fields (Ogg Vorbis, Opus, Speex)
  Blocks,  // the container's own picture blocks (FLAC)
};

class VorbisComments final : public NativeTag {
 public:
  // A new, empty tag, without a vendor string: a writer uses the vendor of
  // the structure it replaces (see render_structure). Its pictures replace
  // the file's (pictures_edited).
  VorbisComments() = default;
  // A tag as a reader found it.
  VorbisComments(std::string vendor, std::vector<CommentField> fields)
      : vendor_(std::move(vendor)), fields_(std::move(fields)), pictures_edited_(false) {}

  TagFormat format() const noexcept override { return TagFormat::VorbisComments; }
  // Text fields become items through the key table, in field order; the
  // pictures of the fields come in field order, then the block pictures.
  GenericTag to_generic() const override;
  GenericTag into_generic() && override;

  // The vendor string read; empty for a new tag (see has_vendor).
  const std::string& vendor() const noexcept;
  // False for a tag made empty rather than read.
  bool has_vendor() const noexcept { return vendor_.has_value(); }
  const std::vector<CommentField>& fields() const noexcept { return fields_; }

  // Pictures the container stores beside the comment structure (the PICTURE
  // blocks of a FLAC file), in file order, and the pictures added to them
  // (see above).
  const std::vector<FlacPicture>& block_pictures() const noexcept { return block_pictures_; }
  void add_block_picture(FlacPicture picture) { block_pictures_.push_back(std::move(picture)); }
  // Whether block_pictures() replaces the picture blocks the file holds:
  // after an edit that removed or added one of them, and for a new tag.
  // False for a tag as a reader made it.
  bool pictures_edited() const noexcept { return pictures_edited_; }

  // Where the container that read the tag stores block_pictures(); set by
  // its reader (FLAC: Blocks). Fields for a new tag. render() follows it.
  PictureHome picture_home() const noexcept { return picture_home_; }
  void set_picture_home(PictureHome home) noexcept { picture_home_ = home; }

  // Bytes that follow the comment structure in the same packet (the Vorbis
  // framing bit, Opus extra data or padding), kept to be written back; the
  // container writes them after render()'s bytes.
  const std::vector<uint8_t>& trailing_bytes() const noexcept { return trailing_bytes_; }
  void set_trailing_bytes(std::vector<uint8_t> bytes) { trailing_bytes_ = std::move(bytes); }

  // --- The write side (engine/native_tag.h) ---

  // The keys of the key table; fields of other names are kept as read but
  // cannot be added through generic items.
  bool accepts(ItemKey key) const noexcept override;
  // Removes every field whose name reads as the key, in any case
  // (TRACKTOTAL and TOTALTRACKS for the track total). Before a track or disc
  // key is removed or added, a TRACKNUMBER (DISCNUMBER) of the form "N/M" is
  // split into TRACKNUMBER=N and, when the tag has no total field, a
  // TRACKTOTAL=M field right after it (DISCTOTAL for discs), as reading
  // splits it; so an edit of the number keeps the total and the other way
  // round.
  void remove_items(ItemKey key) override;
  // Appends NAME=value, NAME the key's first name in the key table (YEAR,
  // DATE, TRACKTOTAL, ...). Text and locator values only.
  void append_item(const TagItem& item) override;
  // One field per item, under the key's first name, all of them where the
  // first field of the key was (after the split above), in the items'
  // order; at the end when the tag had none. Fields of the key's other
  // names go as remove_items takes them.
  void replace_items(ItemKey key, const std::vector<TagItem>& items) override;
  bool holds(ItemKey key) const override;

  bool accepts_pictures() const noexcept override { return true; }
  // Removes the selected decoded picture fields (a legacy cover with its
  // COVERARTMIME field) and block pictures; every other field and picture
  // stays as it was.
  void remove_pictures(const std::function<bool(uint32_t type_code)>& which) override;
  // Stored as a FLAC picture structure (flac_picture_from). First: a
  // METADATA_BLOCK_PICTURE field before the first picture field when the
  // pictures live in fields and there is one, else the head of
  // block_pictures(); Last: the end of block_pictures().
  void add_picture(Picture picture, PicturePlace place) override;

  // No field of any kind and no picture.
  bool is_empty() const noexcept override;

  // render_structure(picture_home(), "").
  Result<std::vector<uint8_t>> render(const WriteOptions& options) const override;
  // The comment structure, with block_pictures() as METADATA_BLOCK_PICTURE
  // fields after the others when `home` is Fields and left out when it is
  // Blocks. A tag without a vendor string (has_vendor) writes
  // `vendor_if_none`: a container passes the vendor of the structure the tag
  // replaces, so that clearing a file keeps its encoder's name. Fails (too
  // much data) when a length passes its 32-bit field or the fields are more
  // than the reader accepts (kMaxCommentFields).
  Result<std::vector<uint8_t>> render_structure(PictureHome home,
                                                std::string_view vendor_if_none) const;
  // The same structure appended to `out`, which is first made to hold it and
  // `spare` bytes more, its pictures encoded straight into it; `out` is
  // unchanged on failure.
  Result<void> render_structure_into(std::vector<uint8_t>& out, PictureHome home,
                                     std::string_view vendor_if_none, size_t spare = 0) const;
  // The size of what render_structure gives, worked out without rendering
  // (a container refuses a structure too large for it before building it).
  uint64_t structure_size(PictureHome home, std::string_view vendor_if_none) const noexcept;

 private:
  void split_position_fields(ItemKey number, ItemKey total);

  std::optional<std::string> vendor_;
  std::vector<CommentField> fields_;
  std::vector<FlacPicture> block_pictures_;
  std::vector<uint8_t> trailing_bytes_;
  bool pictures_edited_ = true;  // the constructor of a read tag clears it
  PictureHome picture_home_ = PictureHome::Fields;
};

}  // namespace tagsmith::engine
