// The children of moov: mvhd (required), the chunk offset tables of the
// tracks, and the tag in udta. The children come one by one, each with its
// bytes in memory, or, for a large child of a large moov, as a header only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/mp4/box_budget.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/tag_location.h"
#include "engine/read_options.h"

namespace tagsmith::engine::mp4 {

// An stco or co64 box, with the boxes that lead to it from moov (trak, mdia,
// minf, stbl; outermost first), whose sizes change when it does.
struct ChunkOffsetTable {
  BoxHeader box;
  std::vector<BoxHeader> parents;
};

struct MoovContents {
  std::vector<BoxHeader> children;                    // in file order
  std::vector<ChunkOffsetTable> chunk_offset_tables;  // in file order
  // Tracks with no stco or co64 at moov/trak/mdia/minf/stbl: a damaged box
  // on that path hides where their samples lie.
  size_t tracks_without_chunk_offsets = 0;
  std::optional<TagLocation> tag_location;  // of the first udta
  std::unique_ptr<Mp4Ilst> ilst;            // when that udta holds an ilst
};

// Whether a box is one of those between a track and its chunk offsets.
bool leads_to_chunk_offsets(const FourCC& type) noexcept;

class MoovParser {
 public:
  MoovParser(const ReadOptions& options, BoxBudget& budget) noexcept
      : options_(options), budget_(budget) {}

  // A child of moov with all its bytes, which lie in `memory`: the tag may
  // keep a part of it instead of copying it.
  Result<void> add(const Box& child, const SharedBytes& memory);
  // A child of moov that was too large to load. The chunk offset tables of
  // such a track are found on the stream and handed over with it (none for
  // a track whose tables could not be found).
  Result<void> add_unloaded(const BoxHeader& child, std::vector<ChunkOffsetTable> tables);

  // Checks that moov was complete and gives what it held.
  Result<MoovContents> finish() &&;

 private:
  Result<void> collect_chunk_offsets(const Box& parent, uint32_t depth,
                                     std::vector<BoxHeader>& parents);
  Result<void> add_udta(const Box& udta, const SharedBytes& memory);

  const ReadOptions& options_;
  BoxBudget& budget_;
  MoovContents contents_;
  bool has_mvhd_ = false;
  bool seen_udta_ = false;
};

}  // namespace tagsmith::engine::mp4
