/*
 * Turns a tag save into the byte splices that rewrite the file. The metadata is placed first,
 * because the shift it yields decides which offsets are patched, and the growth of both steps
 * together gives moov's new size. An error in any step discards the splices gathered so far, so a
 * caller gets a full list or none.
 */
#include "engine/mp4/mp4_layout.h"

#include "engine/mp4/box_write.h"
#include "engine/mp4/metadata_region.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/offset_shift.h"

namespace tagsmith::engine {

Result<std::vector<Splice>> Mp4Layout::splices_for(const SpliceRequest& request) const {
  std::vector<Splice> splices;
  const auto* tag = dynamic_cast<const Mp4Ilst*>(request.tags.primary);
  const bool has_ilst = layout_.tag && layout_.tag->meta && layout_.tag->meta->ilst;
  if (tag == nullptr || (tag->is_empty() && !has_ilst)) return splices;

  auto change = mp4::place_metadata(layout_, request.source, *tag, request.options);
  if (!change) return unexpected(std::move(change).error());
  auto offsets = mp4::patch_offsets(layout_, request.source, change->shift);
  if (!offsets) return unexpected(std::move(offsets).error());

  splices = std::move(change->splices);
  if (change->closed_box) {
    // Written with the growth of a table in it that became a co64.
    mp4::BoxHeader closed = *change->closed_box;
    const auto grown = offsets->open_box_growth.find(closed.offset);
    if (grown != offsets->open_box_growth.end()) {
      closed.size += static_cast<uint64_t>(grown->second);
    }
    auto field = mp4::close_open_box(closed);
    if (!field) return unexpected(std::move(field).error());
    splices.push_back(std::move(*field));
  }
  for (Splice& splice : offsets->splices) splices.push_back(std::move(splice));
  const int64_t moov_growth = change->moov_growth + offsets->moov_growth;
  if (moov_growth != 0) {
    // The growth may be negative: the cast and the unsigned addition then wrap to the right sum,
    // so a moov of 1000 bytes with a growth of -24 becomes 976.
    const uint64_t moov_size = layout_.moov.size + static_cast<uint64_t>(moov_growth);
    auto field = mp4::size_field_splice(layout_.moov, moov_size);
    if (!field) return unexpected(std::move(field).error());
    if (*field) splices.push_back(std::move(**field));
  }
  return splices;
}

}  // namespace tagsmith::engine
