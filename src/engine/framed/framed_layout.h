// The layout of the files whose tags sit in byte ranges of their own around
// the audio: ID3v2 tags at the start, then the audio, then an APE tag and an
// ID3v1 tag at the end. MPEG audio, ADTS, Monkey's Audio, Musepack and
// WavPack files all have this shape (each with the tags its readers look
// for), so one layout saves all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/container_layout.h"
#include "engine/io/byte_range.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

struct FramedRanges {
  uint64_t source_size = 0;
  // The ID3v2 tags at the start: the first one, which reading gives, and
  // any repeated right behind it. Empty at 0 when the data starts with none.
  ByteRange leading_id3v2;
  // The APE tag after the audio; empty at the end of the audio without one.
  ByteRange ape;
  // The ID3v1 tag in the last 128 bytes; empty at the end without one.
  ByteRange id3v1;
  // A damaged APE tag lies before the APE tag's range: a save that replaces
  // the APE tag would leave it at the end, so it is refused.
  bool ape_start_unclear = false;

  // Everything between the leading and the trailing tags (junk before the
  // first frame and the containers' own headers included): a save never
  // changes these bytes.
  ByteRange audio() const noexcept {
    return {leading_id3v2.end(), ape.offset - leading_id3v2.end()};
  }
  // Whether the ranges follow each other in this order within the source.
  bool ordered() const noexcept {
    return leading_id3v2.offset == 0 && leading_id3v2.end() <= ape.offset &&
           ape.end() <= id3v1.offset && id3v1.end() <= source_size;
  }
};

// The ranges from the leading tags a reader skipped and the trailing tags it
// found (which end at the end of the data).
inline FramedRanges framed_ranges(ByteRange leading_id3v2, const TrailingTags& trailing) {
  return {trailing.id3v1_range.end(), leading_id3v2, trailing.ape_range, trailing.id3v1_range,
          trailing.stacked_ape_damaged};
}

// Saving renders the primary tag into its place and keeps every other tag's
// stored bytes:
// - ID3v2, the primary tag of MPEG audio and ADTS, replaces the whole
//   leading region. ID3v2 tags repeated behind the first are dropped with
//   it: reading never shows them, and kept they would come to light as the
//   file's tag once the first one is gone.
// - APE, the primary tag of Monkey's Audio, Musepack and WavPack, replaces
//   the old APE tag, or goes at the end of the audio (before an ID3v1 tag)
//   when there was none.
// - A tag that renders as no bytes removes its range.
// - ID3v1, APE in MPEG audio and ID3v2 at the start of Monkey's Audio,
//   Musepack and WavPack are written back as they were read, except that a
//   leading ID3v2 tag without frames is removed (with the tags repeated
//   behind it).
//   Such a secondary tag that the file did not hold is never created: the
//   save fails when it holds anything.
class FramedLayout final : public ContainerLayout {
 public:
  FramedLayout(FileType file_type, FramedRanges ranges) : file_type_(file_type), ranges_(ranges) {}
  // A check of the source that every save makes before it plans anything,
  // for a file type whose reader does not look as far as a save must (where
  // a Musepack SV8 stream's packets end): a failure is the save's.
  using SaveCheck = std::function<Result<void>(ByteStream& source)>;
  FramedLayout(FileType file_type, FramedRanges ranges, SaveCheck check)
      : file_type_(file_type), ranges_(ranges), check_(std::move(check)) {}

  FileType file_type() const noexcept { return file_type_; }
  const FramedRanges& ranges() const noexcept { return ranges_; }

  uint64_t source_size() const noexcept override { return ranges_.source_size; }
  Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const override;
  Result<void> check_source(ByteStream& source, FileType file_type) const override;

 private:
  FileType file_type_;
  FramedRanges ranges_;
  SaveCheck check_;
};

}  // namespace tagsmith::engine
