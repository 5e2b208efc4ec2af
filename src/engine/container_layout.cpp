#include "engine/container_layout.h"

#include <algorithm>

#include "engine/edit/apply_plan.h"
#include "engine/edit/same_bytes.h"

namespace tagsmith::engine {
namespace {

Result<SaveTags> sorted_tags(const SaveRequest& request) {
  SaveTags tags;
  for (const auto& tag : request.tags) {
    const TagFormat format = tag->format();
    if (!file_type_carries(request.file_type, format)) {
      if (!tag->is_empty()) return unexpected(Error::unsupported_tag());
      tags.removed.push_back(format);
    } else if (format == primary_tag_format(request.file_type)) {
      if (!tags.primary) tags.primary = tag.get();
    } else {
      tags.secondary.push_back(tag.get());
    }
  }
  return tags;
}

// Sorts the splices, joins those that touch (so that an insertion right after
// a replaced range is one splice with it), leaves out those that would write
// the bytes already there and keeps, of one that keeps its length, only the
// parts that change bytes (same_bytes.h): a tag rewritten in its own space
// then writes its changed frames, not its unchanged pictures. In place: a
// plan that renumbers every page of a long stream holds a splice per page.
Result<void> normalise(std::vector<Splice>& splices, ByteStream& source) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
    return a.range.offset < b.range.offset;
  });
  size_t joined = 0;
  for (size_t i = 0; i < splices.size(); ++i) {
    if (joined > 0 && splices[joined - 1].range.end() == splices[i].range.offset) {
      Splice& last = splices[joined - 1];
      last.range.length += splices[i].range.length;
      last.bytes.insert(last.bytes.end(), splices[i].bytes.begin(), splices[i].bytes.end());
      continue;
    }
    if (joined != i) splices[joined] = std::move(splices[i]);
    ++joined;
  }
  splices.resize(joined);
  std::vector<Splice> changed;
  changed.reserve(splices.size());
  for (Splice& splice : splices) {
    auto parts = changed_parts(source, splice);
    if (!parts) return unexpected(std::move(parts).error());
    if (parts->size() == 1 && (*parts)[0].length == splice.bytes.size()) {
      changed.push_back(std::move(splice));
      continue;
    }
    for (const ByteRange& part : *parts) {
      const auto first = splice.bytes.begin() + static_cast<ptrdiff_t>(part.offset);
      changed.push_back({{splice.range.offset + part.offset, part.length},
                         std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(part.length))});
    }
  }
  splices = std::move(changed);
  return {};
}

}  // namespace

Error data_changed(FileType file_type) {
  return Error::encode_failed(file_type, "the data changed since it was read");
}

Result<void> ContainerLayout::check_source(ByteStream& /*source*/, FileType /*file_type*/) const {
  return {};
}

Result<EditPlan> ContainerLayout::plan_save(const SaveRequest& request) const {
  auto tags = sorted_tags(request);
  if (!tags) return unexpected(std::move(tags).error());
  auto size = request.source.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != source_size()) return unexpected(data_changed(request.file_type));
  if (auto same = check_source(request.source, request.file_type); !same) {
    return unexpected(std::move(same).error());
  }
  // The renders learn the file's size (how much padding an ID3v2 tag keeps).
  WriteOptions options = request.options;
  options.source_size = source_size();
  auto splices = splices_for({request.file_type, *tags, request.source, options});
  if (!splices) return unexpected(std::move(splices).error());
  if (auto normalised = normalise(*splices, request.source); !normalised) {
    return unexpected(std::move(normalised).error());
  }
  EditPlan plan{source_size(), std::move(*splices)};
  if (auto checked = check_plan(plan); !checked) return unexpected(std::move(checked).error());
  return plan;
}

}  // namespace tagsmith::engine
