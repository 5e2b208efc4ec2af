// The native model of an ID3v2 tag: version and flags of the header, the
// extended header as stored, and the frames in file order (see id3v2_frame.h).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/generic/item_key.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/shared_bytes.h"
#include "engine/native_tag.h"

namespace tagsmith::engine {

class Id3v2Tag final : public NativeTag {
 public:
  // `stored_size` is the space the tag took where it was read (header,
  // frames, padding and footer), 0 for a tag that was not read.
  Id3v2Tag(Id3v2Header header, id3v2::SharedBytes extended_header, std::vector<id3v2::Frame> frames,
           bool pictures_read, uint64_t stored_size = 0)
      : header_(header),
        extended_header_(std::move(extended_header)),
        frames_(std::move(frames)),
        pictures_read_(pictures_read),
        stored_size_(stored_size) {}

  // A new ID3v2.4 tag without frames (rendered as no bytes until it has some).
  static std::unique_ptr<Id3v2Tag> empty() {
    return std::make_unique<Id3v2Tag>(Id3v2Header{4, 0, 0, 0}, id3v2::SharedBytes{},
                                      std::vector<id3v2::Frame>{}, true);
  }

  TagFormat format() const noexcept override { return TagFormat::Id3v2; }
  GenericTag to_generic() const override;

  // The write side (id3v2_editing.cpp, id3v2_render.cpp). Items become text
  // frames in UTF-8, TXXX frames for keys whose native name is not a frame ID,
  // COMM frames with the item's language and description; TRCK and TPOS hold
  // a number and a total each. A Comment item is a COMM frame without
  // description; described COMM frames (DescribedComment) and the iTunes
  // machine comments (no key) stay when it is replaced. DescribedComment is
  // only read and removed.
  bool accepts(ItemKey key) const noexcept override;
  void remove_items(ItemKey key) override;
  void append_item(const TagItem& item) override;
  // One frame for all the items (values separated by NUL; COMM frames one
  // per language and description), where the first frame replaced was;
  // a frame that already holds exactly these values stays as stored.
  void replace_items(ItemKey key, const std::vector<TagItem>& items) override;
  bool holds(ItemKey key) const override;
  bool accepts_pictures() const noexcept override { return true; }
  void remove_pictures(const std::function<bool(uint32_t type_code)>& which) override;
  void add_picture(Picture picture, PicturePlace place) override;
  // No frame that a render would write.
  bool is_empty() const noexcept override;
  // Always ID3v2.4, in the space the tag was read from when it fits there
  // (see id3v2_render.cpp).
  Result<std::vector<uint8_t>> render(const WriteOptions& options) const override;
  // Written straight into `out`, in one reservation of the exact size.
  Result<void> render_into(std::vector<uint8_t>& out, const WriteOptions& options,
                           size_t spare = 0) const override;

  // The header as read: version (major, minor), flags and size. Frames keep
  // the version of their own layout (id3v2::Frame::major).
  const Id3v2Header& header() const noexcept { return header_; }
  // The extended header as stored (after tag-level unsynchronisation is
  // undone); empty if the tag has none.
  const id3v2::SharedBytes& extended_header() const noexcept { return extended_header_; }
  const std::vector<id3v2::Frame>& frames() const noexcept { return frames_; }
  // The space the tag took where it was read; 0 for a new tag.
  uint64_t stored_size() const noexcept { return stored_size_; }

  // The indexes of the frames that read as the key, whatever their state
  // (a TXXX frame once its description could be read): what replacing or
  // removing the key must replace or remove.
  std::vector<size_t> frames_reading_as(ItemKey key) const;

 private:
  Id3v2Header header_;
  id3v2::SharedBytes extended_header_;
  std::vector<id3v2::Frame> frames_;
  bool pictures_read_;
  uint64_t stored_size_;
};

}  // namespace tagsmith::engine
