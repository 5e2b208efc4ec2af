// The native model of an ID3v2 tag: version and flags of the header, the
// extended header as stored, and the frames in file order (see id3v2_frame.h).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/generic/item_key.h"
#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/shared_bytes.h"
#include "engine/native_tag.h"

namespace tagsmith::engine {

class Id3v2Tag final : public NativeTag {
 public:
  Id3v2Tag(Id3v2Header header, id3v2::SharedBytes extended_header, std::vector<id3v2::Frame> frames,
           bool pictures_read)
      : header_(header),
        extended_header_(std::move(extended_header)),
        frames_(std::move(frames)),
        pictures_read_(pictures_read) {}

  TagFormat format() const noexcept override { return TagFormat::Id3v2; }
  GenericTag to_generic() const override;

  // The header as read: version (major, minor), flags and size.
  const Id3v2Header& header() const noexcept { return header_; }
  // The extended header as stored (after tag-level unsynchronisation is
  // undone); empty if the tag has none.
  const id3v2::SharedBytes& extended_header() const noexcept { return extended_header_; }
  const std::vector<id3v2::Frame>& frames() const noexcept { return frames_; }

  // The indexes of the frames that read as the key, whatever their state
  // (a TXXX frame once its description could be read): what replacing or
  // removing the key must replace or remove.
  std::vector<size_t> frames_reading_as(ItemKey key) const;

 private:
  Id3v2Header header_;
  id3v2::SharedBytes extended_header_;
  std::vector<id3v2::Frame> frames_;
  bool pictures_read_;
};

}  // namespace tagsmith::engine
