#include "engine/framed/framed_layout.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/tag_format.h"

namespace tagsmith::engine {
namespace {

// Where a tag of the format sits (or goes), or nullopt for a format these
// files never hold.
std::optional<ByteRange> place_of(const FramedRanges& ranges, TagFormat format) {
  switch (format) {
    case TagFormat::Id3v2: return ranges.leading_id3v2;
    case TagFormat::Ape: return ranges.ape;
    case TagFormat::Id3v1: return ranges.id3v1;
    default: return std::nullopt;
  }
}

}  // namespace

Result<std::optional<Splice>> FramedLayout::plan_tag(const NativeTag& tag,
                                                     const WriteOptions& options) const {
  const TagFormat format = tag.format();
  const std::optional<ByteRange> place = place_of(ranges_, format);
  if (format == primary_tag_format(file_type_) && place) {
    auto bytes = tag.render(options);
    if (!bytes) return unexpected(std::move(bytes).error());
    if (place->empty() && bytes->empty()) return std::optional<Splice>{};
    return std::optional<Splice>(Splice{*place, std::move(*bytes)});
  }
  if (!file_type_carries(file_type_, format)) {
    if (!tag.is_empty()) return unexpected(Error::unsupported_tag());
    if (!place || place->empty()) return std::optional<Splice>{};
    return std::optional<Splice>(Splice{*place, {}});
  }
  // A secondary tag keeps its stored bytes. One the file did not hold has
  // none, and is not created.
  if ((!place || place->empty()) && !tag.is_empty()) {
    return unexpected(Error::encode_failed(file_type_, "cannot add a tag of a secondary format"));
  }
  return std::optional<Splice>{};
}

Result<EditPlan> FramedLayout::plan_save(const SaveRequest& request) const {
  auto size = request.source.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != ranges_.source_size) {
    return unexpected(Error::encode_failed(file_type_, "the data changed since it was read"));
  }
  if (!ranges_.ordered()) {
    return unexpected(Error::encode_failed(file_type_, "the tag positions are inconsistent"));
  }
  if (check_) {
    if (auto checked = check_(request.source); !checked) {
      return unexpected(std::move(checked).error());
    }
  }
  EditPlan plan;
  plan.source_size = ranges_.source_size;
  for (const auto& tag : request.tags) {
    auto splice = plan_tag(*tag, request.options);
    if (!splice) return unexpected(std::move(splice).error());
    if (*splice) plan.splices.push_back(std::move(**splice));
  }
  std::sort(plan.splices.begin(), plan.splices.end(),
            [](const Splice& a, const Splice& b) { return a.range.offset < b.range.offset; });
  return plan;
}

}  // namespace tagsmith::engine
