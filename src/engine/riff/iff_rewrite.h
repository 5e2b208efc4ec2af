// The chunk rewrite shared by WAV (RIFF) and AIFF/AIFF-C (FORM): a save puts
// the ID3v2 tag into one "ID3 " chunk and writes every other chunk back byte
// for byte. Kept beside the chunk walk (iff_chunks.h) whose result it works
// from.
#pragma once

#include "engine/container_layout.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

// What a save does to the chunks:
// - The ID3v2 tag, rendered, goes into a chunk named "ID3 " (or "id3 " when
//   the options ask for lower case) in place of the first "ID3 " or "id3 "
//   chunk, the one reading takes the tag from. Further ID3 chunks, which
//   reading ignores but other tools may read instead, are removed.
// - Without an ID3 chunk the new chunk goes after the last chunk, inside the
//   form. When that last chunk is an open-ended audio chunk (a piped file
//   whose "data" or "SSND" size says 0xFFFFFFFF or more than remains), the
//   new chunk goes before it instead: readers take an open-ended audio chunk
//   to run to the end of the data, so anything after it would become audio.
//   That audio chunk's header is written back as stored. A form that already
//   holds as many chunks as reading takes gets none.
// - A tag that renders as no bytes removes its chunk (or adds none).
// - Every chunk size is even on disk (a pad byte after an odd payload), and
//   the form's size field is rewritten to the form's new length whenever the
//   length changes (in RF64 and BW64 the 64-bit one in ds64,
//   form_size_field.h). Sizes that do not fit their fields fail the plan.
// Other tags (RIFF INFO, AIFF text chunks) are written back as stored, like
// every chunk the save does not replace.
class IffFormLayout final : public ContainerLayout {
 public:
  IffFormLayout(const IffLayout& kind, IffForm form) : kind_(kind), form_(std::move(form)) {}

  const IffForm& form() const noexcept { return form_; }

  uint64_t source_size() const noexcept override { return form_.data_size; }
  Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const override;

 private:
  IffLayout kind_;
  IffForm form_;
};

}  // namespace tagsmith::engine
