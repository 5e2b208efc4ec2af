#include "engine/framed/framed_layout.h"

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

Result<std::vector<Splice>> FramedLayout::splices_for(const SpliceRequest& request) const {
  if (!ranges_.ordered()) {
    return unexpected(Error::encode_failed(file_type_, "the tag positions are inconsistent"));
  }
  std::vector<Splice> splices;
  if (const NativeTag* primary = request.tags.primary) {
    if (const std::optional<ByteRange> place = place_of(ranges_, primary->format())) {
      auto bytes = primary->render(request.options);
      if (!bytes) return unexpected(std::move(bytes).error());
      if (!place->empty() || !bytes->empty()) splices.push_back({*place, std::move(*bytes)});
    }
  }
  for (TagFormat format : request.tags.removed) {
    const std::optional<ByteRange> place = place_of(ranges_, format);
    if (place && !place->empty()) splices.push_back({*place, {}});
  }
  // A secondary tag keeps its stored bytes. One the file did not hold has
  // none, and is not created.
  for (const NativeTag* tag : request.tags.secondary) {
    const std::optional<ByteRange> place = place_of(ranges_, tag->format());
    if ((!place || place->empty()) && !tag->is_empty()) {
      return unexpected(Error::encode_failed(file_type_, "cannot add a tag of a secondary format"));
    }
  }
  return splices;
}

Result<void> FramedLayout::check_source(ByteStream& source, FileType) const {
  if (check_) return check_(source);
  return {};
}

}  // namespace tagsmith::engine
