// Where everything a save must know about sits in a file, as its container
// reader found it: the tags, the audio, padding and free space, chunk, block,
// box and page positions. The reader hands it over with the tags in the read
// result, and a save works from it instead of scanning the file again.
//
// Each container has its own layout (a subclass, kept in the container's
// folder); all of them describe places with ByteRange (io/byte_range.h).
#pragma once

#include <memory>
#include <span>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/file_type.h"
#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/write_options.h"

namespace tagsmith::engine {

struct SaveRequest {
  FileType file_type;
  // Every tag of the read result in its order, the primary one as changed
  // by the caller (or replaced by an empty tag of its format, or added).
  std::span<const std::unique_ptr<NativeTag>> tags;
  // The content the layout was read from, unchanged since: a plan may read
  // bytes it needs to rewrite (pages to renumber, tables to patch).
  ByteStream& source;
  const WriteOptions& options;
};

class ContainerLayout {
 public:
  virtual ~ContainerLayout() = default;

  // The edits that store the tags in the source. Renders every tag the save
  // writes and checks every size against its field first: when this fails,
  // nothing has been written. Tags the container does not rewrite (those
  // other than the primary one) keep their stored bytes. A tag of a format
  // the file type cannot carry is removed when it is empty and refused
  // ("Attempted to write a tag to a format that does not support it")
  // otherwise; save() has checked that before calling.
  virtual Result<EditPlan> plan_save(const SaveRequest& request) const = 0;
};

}  // namespace tagsmith::engine
