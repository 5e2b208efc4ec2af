// The layout of an MP4 file as its reader found it, and how a save changes
// it: the ilst is placed as metadata_region.h describes, moov's size follows,
// and when the bytes after moov move, every offset that points past it is
// moved with them (offset_shift.h). Nothing outside moov and the boxes that
// hold such offsets is written; a change that fits the free space next to
// the tag writes only the tag's own region.
//
// An emptied tag (a clear) stays an empty ilst box inside its meta, its
// space going to a free box beside it: udta, meta, hdlr and every other box
// the file had stay where they were, the change fits in place without moving
// the audio, and the next write reuses the space (unless that space is more
// than a save keeps as free space, metadata_region.h: then moov shrinks). A file without an ilst is
// left unchanged by an empty tag: no boxes are created for nothing.
#pragma once

#include "engine/container_layout.h"
#include "engine/mp4/mp4_structure.h"

namespace tagsmith::engine {

class Mp4Layout final : public ContainerLayout {
 public:
  explicit Mp4Layout(mp4::FileLayout layout) : layout_(std::move(layout)) {}

  uint64_t source_size() const noexcept override { return layout_.file_size; }
  // The free space left after a new or grown ilst when moov must change size
  // anyway is the write options' preferred padding.
  Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const override;

  const mp4::FileLayout& file() const noexcept { return layout_; }

 private:
  mp4::FileLayout layout_;
};

}  // namespace tagsmith::engine
