// The interface of every format's own model of a tag (ID3v2 frames, APE
// items, Vorbis fields, MP4 atoms, ...). The model keeps what was stored,
// including what the engine does not interpret, so that a later save writes
// back everything the caller did not change; the generic view is computed
// from it through the format's key table.
#pragma once

#include "engine/generic/generic_tag.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {

class NativeTag {
 public:
  virtual ~NativeTag() = default;

  virtual TagFormat format() const noexcept = 0;
  // Items and pictures in tag order.
  virtual GenericTag to_generic() const = 0;
  // The same view from a tag that is no longer needed: a format whose model
  // owns its pictures whole moves them into the view instead of copying.
  virtual GenericTag into_generic() && { return to_generic(); }
};

}  // namespace tagsmith::engine
