#include "engine/mp4/mp4_layout.h"

#include <algorithm>

#include "engine/edit/same_bytes.h"
#include "engine/mp4/box_write.h"
#include "engine/mp4/metadata_region.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/offset_shift.h"

namespace tagsmith::engine {
namespace {

// Sorts the splices and joins those that touch, so that an insertion right
// after a replaced range is one splice with it.
std::vector<Splice> normalised(std::vector<Splice> splices) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
    return a.range.offset < b.range.offset;
  });
  std::vector<Splice> out;
  for (Splice& splice : splices) {
    if (!out.empty() && out.back().range.end() == splice.range.offset) {
      Splice& last = out.back();
      last.range.length += splice.range.length;
      last.bytes.insert(last.bytes.end(), splice.bytes.begin(), splice.bytes.end());
      continue;
    }
    out.push_back(std::move(splice));
  }
  return out;
}

// Leaves out the splices that would write the bytes already there.
Result<std::vector<Splice>> without_unchanged(std::vector<Splice> splices, ByteStream& source) {
  std::vector<Splice> out;
  for (Splice& splice : splices) {
    auto same = rewrites_same_bytes(source, splice);
    if (!same) return unexpected(std::move(same).error());
    if (!*same) out.push_back(std::move(splice));
  }
  return out;
}

}  // namespace

Result<EditPlan> Mp4Layout::plan_save(const SaveRequest& request) const {
  auto size = request.source.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != layout_.file_size) {
    return unexpected(Error::encode_failed(FileType::Mp4, "the data changed since it was read"));
  }
  const Mp4Ilst* tag = nullptr;
  for (const auto& each : request.tags) {
    if (each->format() == TagFormat::Mp4Ilst) {
      tag = dynamic_cast<const Mp4Ilst*>(each.get());
    } else if (!each->is_empty()) {
      return unexpected(Error::unsupported_tag());
    }
  }
  EditPlan plan;
  plan.source_size = layout_.file_size;
  const bool has_ilst = layout_.tag && layout_.tag->meta && layout_.tag->meta->ilst;
  if (tag == nullptr || (tag->is_empty() && !has_ilst)) return plan;

  auto change = mp4::place_metadata(layout_, request.source, *tag, request.options);
  if (!change) return unexpected(std::move(change).error());
  auto offsets = mp4::patch_offsets(layout_, request.source, change->shift);
  if (!offsets) return unexpected(std::move(offsets).error());

  std::vector<Splice> splices = std::move(change->splices);
  for (Splice& splice : offsets->splices) splices.push_back(std::move(splice));
  const int64_t moov_growth = change->moov_growth + offsets->moov_growth;
  if (moov_growth != 0) {
    const uint64_t moov_size = layout_.moov.size + static_cast<uint64_t>(moov_growth);
    auto field = mp4::size_field_splice(layout_.moov, moov_size);
    if (!field) return unexpected(std::move(field).error());
    if (*field) splices.push_back(std::move(**field));
  }
  auto kept = without_unchanged(normalised(std::move(splices)), request.source);
  if (!kept) return unexpected(std::move(kept).error());
  plan.splices = std::move(*kept);
  return plan;
}

}  // namespace tagsmith::engine
