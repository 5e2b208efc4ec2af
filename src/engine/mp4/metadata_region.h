// Placing a new ilst into moov/udta/meta, reusing free space where it can.
//
// In order of preference (the first that fits wins; "fits" means the space
// is filled exactly or leaves room for a free box, which needs 8 bytes, and
// no more room than a save keeps: 64 KiB, or 1 % of the file when that is
// more):
//  1. the old ilst and the free boxes next to it in meta;
//  2. the udta box and the free boxes next to it in moov, udta (the free
//     boxes next to meta) and meta rebuilt around the new ilst;
//  3. moov and the free boxes right after it at the top level: moov grows
//     into them, nothing after them moves. Of more free space than a save
//     keeps it takes `padding` bytes of room, and the rest stays a free box
//     after moov;
//  4. moov grows or shrinks, and everything after it moves. The new meta then
//     leaves `padding` bytes of free space after the ilst, so that the next
//     edit fits case 1. A tag whose old space is more than a save keeps (a
//     large picture removed) shrinks to this form.
// So a tag that fits its old space keeps its old size, and nothing after it
// moves. An ilst of its old size replaces the old one alone, its free
// neighbours left where they were.
// Whatever room is left goes into a free box right after the ilst, where the
// next edit finds it. Boxes are created where missing: udta at the end of
// moov, meta at the end of udta (a full box with an hdlr of type "mdir"),
// ilst at the end of meta. Every other child of udta and meta is kept byte for
// byte, in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_structure.h"
#include "engine/write_options.h"

namespace tagsmith::engine::mp4 {

struct MetadataChange {
  // Sorted, disjoint, all inside moov or the free boxes after it; moov's own
  // size field is not among them.
  std::vector<Splice> splices;
  // The change of moov's size.
  int64_t moov_growth = 0;
  // How far the bytes after moov move (0 in cases 1 to 3).
  int64_t shift = 0;
  // A last child of moov stored as "to the end" that the new udta follows:
  // its size must be written out (not among the splices, since a table in it
  // that becomes a co64 makes it larger).
  std::optional<BoxHeader> closed_box;
};

// The ilst is rendered straight into the bytes of the splice that holds it
// (a huge picture is not copied from one box to the next); `padding` is
// options.preferred_padding.
Result<MetadataChange> place_metadata(const FileLayout& layout, ByteStream& source,
                                      const Mp4Ilst& ilst, const WriteOptions& options);

}  // namespace tagsmith::engine::mp4
