// Keeping the file's absolute offsets right when moov changes size and the
// bytes after it move: the chunk offsets of every track (stco, co64), the
// base data offsets of movie fragments (tfhd), the fragment index (tfra) and
// the segment index (sidx, whose offsets are relative to its own end, but
// whose ranges may span the moved bytes).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"
#include "engine/mp4/mp4_structure.h"

namespace tagsmith::engine::mp4 {

// Every position at or after `from` in the old file moves by `by`.
struct Shift {
  uint64_t from = 0;
  int64_t by = 0;

  uint64_t map(uint64_t position) const noexcept {
    return position >= from ? position + static_cast<uint64_t>(by) : position;
  }
};

struct OffsetPatches {
  // Sorted by offset, disjoint; none of them touches moov's own header.
  std::vector<Splice> splices;
  // How much moov grows beyond the metadata change: an stco whose offsets
  // would pass 2^32 becomes a co64 with 64-bit entries.
  int64_t moov_growth = 0;
  // The growth of boxes stored as "to the end" that hold a table that
  // became a co64 (by offset): their size field is not patched here, but a
  // save that writes one out (a last child of moov with a new udta after it)
  // must write the grown size.
  std::map<uint64_t, int64_t> open_box_growth;
};

// `metadata_shift` is how far the bytes after moov move because of the
// metadata change; tables that become co64 move them further, and the
// returned patches are made for the final shift.
Result<OffsetPatches> patch_offsets(const FileLayout& layout, ByteStream& source,
                                    int64_t metadata_shift);

}  // namespace tagsmith::engine::mp4
