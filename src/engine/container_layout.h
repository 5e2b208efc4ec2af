// Where everything a save must know about sits in a file, as its container
// reader found it: the tags, the audio, padding and free space, chunk, block,
// box and page positions. The reader hands it over with the tags in the read
// result, and a save works from it instead of scanning the file again.
//
// Each container has its own layout (a subclass, kept in the container's
// folder); all of them describe places with ByteRange (io/byte_range.h). A
// layout answers only where the bytes of a set of tags go (splices_for);
// plan_save does everything around that, once for every container.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/file_type.h"
#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/tag_format.h"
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

// The tags of a save as plan_save sorts them out for the layout.
struct SaveTags {
  // The tag of the file type's primary format, which the save renders; null
  // when the request holds none.
  const NativeTag* primary = nullptr;
  // The formats of the empty tags the file type cannot carry: the layout
  // removes their bytes, if it holds any.
  std::vector<TagFormat> removed;
  // The tags of the type's other formats (ID3v1, RIFF INFO, an ID3v2 tag
  // before FLAC data), which keep their stored bytes; a leading ID3v2 tag
  // without frames is removed instead (see the layouts).
  std::vector<const NativeTag*> secondary;

  bool removes(TagFormat format) const noexcept {
    for (TagFormat each : removed) {
      if (each == format) return true;
    }
    return false;
  }
};

struct SpliceRequest {
  FileType file_type;
  const SaveTags& tags;
  // The content the layout was read from, checked by plan_save to be so.
  ByteStream& source;
  const WriteOptions& options;
};

class ContainerLayout {
 public:
  virtual ~ContainerLayout() = default;

  // The edits that store the tags in the source, worked out without writing
  // anything, the same way for every container:
  // - the tags are sorted out: a tag of a format the file type cannot carry
  //   is refused ("Attempted to write a tag to a format that does not
  //   support it") unless it is empty, and then removed; the primary one is
  //   rendered; the others keep their stored bytes;
  // - the source must still be the content the layout was read from: as
  //   long as then, and as check_source finds it ("the data changed since it
  //   was read");
  // - the layout's splices are sorted, those that touch are joined, those
  //   that would write back the bytes already there are left out (so a save
  //   that changes nothing writes nothing), and the plan is checked
  //   (check_plan).
  Result<EditPlan> plan_save(const SaveRequest& request) const;

  // The length of the content the layout was read from.
  virtual uint64_t source_size() const noexcept = 0;

  // Whether the source, as long as the content the layout was read from,
  // still holds what the layout relies on (a marker, page headers). Fails
  // with "the data changed since it was read" when it does not. The default
  // looks no further than the length.
  virtual Result<void> check_source(ByteStream& source, FileType file_type) const;

  // The splices that store the tags: each tag rendered and each size checked
  // against its field, in any order; they may touch, and may rewrite bytes
  // as they are. Fails, before anything is written, for what the container
  // cannot store.
  virtual Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const = 0;
};

// The error of a save from a source that is not the content it was read from.
Error data_changed(FileType file_type);

}  // namespace tagsmith::engine
