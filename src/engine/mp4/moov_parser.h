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
#include "engine/mp4/udta_parser.h"
#include "engine/read_options.h"

namespace tagsmith::engine::mp4 {

struct MoovContents {
  std::vector<BoxHeader> children;             // in file order
  std::vector<BoxHeader> chunk_offset_tables;  // stco and co64 boxes, in file order
  bool chunk_offsets_complete = true;          // false when a track was not loaded
  std::unique_ptr<Mp4Ilst> ilst;               // when udta holds an ilst
};

class MoovParser {
 public:
  MoovParser(const ReadOptions& options, BoxBudget& budget) noexcept
      : options_(options), budget_(budget) {}

  // A child of moov with all its bytes.
  Result<void> add(const Box& child);
  // A child of moov that was too large to load.
  Result<void> add_unloaded(const BoxHeader& child);

  // True once a child given to add() held the tag: the bytes of that child
  // must then reach finish() (see there).
  bool has_tag() const noexcept { return tag_.has_value(); }

  // Checks that moov was complete and gives what it held. `source` are the
  // loaded bytes that hold the tag's udta, starting at `source_offset` in the
  // file (the whole moov, or the udta box alone).
  Result<MoovContents> finish(std::vector<uint8_t> source, uint64_t source_offset) &&;

 private:
  Result<void> collect_chunk_offsets(const Box& parent, uint32_t depth);

  const ReadOptions& options_;
  BoxBudget& budget_;
  MoovContents contents_;
  bool has_mvhd_ = false;
  bool seen_udta_ = false;
  std::optional<IlstContents> tag_;
};

}  // namespace tagsmith::engine::mp4
