#include "engine/mp4/metadata_region.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/edit/kept_space.h"
#include "engine/mp4/box_write.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr FourCC kMetadataHandler = fourcc("mdir");
constexpr FourCC kAppleManufacturer = fourcc("appl");

// The children [first, end) of a parent: a run of boxes next to each other.
struct Run {
  size_t first = 0;
  size_t end = 0;
};

// The box at `index` and the free boxes on either side of it.
Run run_around(const std::vector<BoxHeader>& children, size_t index) {
  Run run{index, index + 1};
  while (run.first > 0 && is_free_space(children[run.first - 1].type)) --run.first;
  while (run.end < children.size() && is_free_space(children[run.end].type)) ++run.end;
  return run;
}

// The free boxes at the end of a parent's children (none: an empty run).
Run trailing_free(const std::vector<BoxHeader>& children) {
  Run run{children.size(), children.size()};
  while (run.first > 0 && is_free_space(children[run.first - 1].type)) --run.first;
  return run;
}

// Where a run sits; an empty run is an empty range at `parent_end`.
ByteRange range_of(const std::vector<BoxHeader>& children, Run run, uint64_t parent_end) {
  if (run.first == run.end) return {parent_end, 0};
  const uint64_t start = children[run.first].offset;
  return {start, children[run.end - 1].end() - start};
}

// hdlr for iTunes metadata: version and flags, a predefined word, the
// handler type, three reserved words (the first naming Apple, as iTunes
// writes it), and an empty name.
std::vector<uint8_t> metadata_handler() {
  std::vector<uint8_t> out;
  static_cast<void>(append_box_header(out, 33, box::kHdlr));
  out.resize(out.size() + 8, 0);
  out.insert(out.end(), kMetadataHandler.begin(), kMetadataHandler.end());
  out.insert(out.end(), kAppleManufacturer.begin(), kAppleManufacturer.end());
  out.resize(out.size() + 9, 0);
  return out;
}

void append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The new udta: the stored children around meta, and meta rebuilt from its
// stored children around the new ilst (or created).
class UdtaBuilder {
 public:
  static Result<UdtaBuilder> prepare(const FileLayout& layout, ByteStream& source);

  // The boxes of moov that the new udta replaces: the old udta and the free
  // boxes next to it, or the free boxes at the end of moov.
  ByteRange region() const noexcept { return region_; }
  // A last child of moov that was stored as "to the end" and that the new
  // udta follows: its size must be written out.
  const std::optional<BoxHeader>& closed_last_child() const noexcept { return closed_last_child_; }
  // The size of the new udta with `room` bytes of free space after the ilst.
  uint64_t size(uint64_t ilst_size, uint64_t room) const noexcept {
    return 8 + udta_before_.size() + meta_size(ilst_size, room) + udta_after_.size();
  }
  // The new udta with the ilst rendered into it, and room for `extra` bytes
  // after it (what the caller appends) reserved with it.
  Result<std::vector<uint8_t>> build(const Mp4Ilst& ilst, const WriteOptions& options,
                                     uint64_t room, size_t extra = 0) const;

 private:
  uint64_t meta_size(uint64_t ilst_size, uint64_t room) const noexcept {
    return 8 + (meta_full_box_ ? 4 : 0) + meta_before_.size() + ilst_size + room +
           meta_after_.size();
  }

  ByteRange region_;
  std::optional<BoxHeader> closed_last_child_;
  std::vector<uint8_t> udta_before_, udta_after_;
  bool meta_full_box_ = true;
  uint32_t meta_version_flags_ = 0;
  std::vector<uint8_t> meta_before_, meta_after_;
};

Result<UdtaBuilder> UdtaBuilder::prepare(const FileLayout& layout, ByteStream& source) {
  UdtaBuilder builder;
  builder.meta_before_ = metadata_handler();
  const auto& tag = layout.tag;
  if (!tag) {
    const auto& children = layout.moov_children;
    builder.region_ = range_of(children, trailing_free(children), layout.moov.end());
    if (builder.region_.empty() && !children.empty() && children.back().size_to_end) {
      builder.closed_last_child_ = children.back();
    }
    return builder;
  }
  const auto& children = layout.moov_children;
  const auto udta_at = std::find_if(children.begin(), children.end(), [&](const BoxHeader& box) {
    return box.offset == tag->udta.offset;
  });
  // The tag's udta is one of the children of moov that the reader walked.
  if (udta_at == children.end()) std::abort();
  builder.region_ =
      range_of(children, run_around(children, static_cast<size_t>(udta_at - children.begin())),
               layout.moov.end());

  // Reads [from, to) of the source into `out`.
  auto read = [&](uint64_t from, uint64_t to, std::vector<uint8_t>& out) -> Result<void> {
    auto bytes = read_source(source, {from, to - from});
    if (!bytes) return unexpected(std::move(bytes).error());
    out = std::move(*bytes);
    return {};
  };
  const BoxHeader& udta = tag->udta;
  // A new meta goes after the children of udta, and a new ilst after those
  // of meta: a last child sized "to the end" gets its size written out.
  auto close_last = [](const std::vector<BoxHeader>& boxes, std::vector<uint8_t>& copy,
                       uint64_t copy_offset) -> Result<void> {
    if (boxes.empty() || !boxes.back().size_to_end) return {};
    return close_open_box(copy, copy_offset, boxes.back());
  };
  if (!tag->meta) {
    if (auto r = read(udta.payload_offset(), udta.end(), builder.udta_before_); !r) {
      return unexpected(std::move(r).error());
    }
    if (auto r = close_last(tag->udta_children, builder.udta_before_, udta.payload_offset()); !r) {
      return unexpected(std::move(r).error());
    }
    return builder;
  }
  const MetaLocation& meta = *tag->meta;
  // The free boxes next to meta in udta are room for the new ilst too.
  ByteRange meta_run = {meta.meta.offset, meta.meta.size};
  if (tag->meta_index && *tag->meta_index < tag->udta_children.size() &&
      tag->udta_children[*tag->meta_index].offset == meta.meta.offset) {
    meta_run =
        range_of(tag->udta_children, run_around(tag->udta_children, *tag->meta_index), udta.end());
  }
  builder.meta_full_box_ = meta.is_full_box;
  builder.meta_version_flags_ = meta.version_flags;
  const uint64_t children_start = meta.meta.payload_offset() + (meta.is_full_box ? 4 : 0);
  const Run run = meta.ilst ? run_around(meta.children, *meta.ilst) : trailing_free(meta.children);
  const ByteRange replaced = range_of(meta.children, run, meta.meta.end());
  const std::pair<ByteRange, std::vector<uint8_t>*> parts[] = {
      {{udta.payload_offset(), meta_run.offset - udta.payload_offset()}, &builder.udta_before_},
      {{meta_run.end(), udta.end() - meta_run.end()}, &builder.udta_after_},
      {{children_start, replaced.offset - children_start}, &builder.meta_before_},
      {{replaced.end(), meta.meta.end() - replaced.end()}, &builder.meta_after_},
  };
  for (const auto& [range, out] : parts) {
    if (auto r = read(range.offset, range.end(), *out); !r) return unexpected(std::move(r).error());
  }
  if (replaced.empty()) {
    if (auto r = close_last(meta.children, builder.meta_before_, children_start); !r) {
      return unexpected(std::move(r).error());
    }
  }
  return builder;
}

Result<std::vector<uint8_t>> UdtaBuilder::build(const Mp4Ilst& ilst, const WriteOptions& options,
                                                uint64_t room, size_t extra) const {
  const uint64_t ilst_size = ilst.rendered_size();
  const uint64_t total = size(ilst_size, room);
  std::vector<uint8_t> out;
  if (auto written = append_box_header(out, total, box::kUdta); !written) {
    return unexpected(std::move(written).error());
  }
  out.reserve(static_cast<size_t>(total) + extra);
  append(out, udta_before_);
  static_cast<void>(append_box_header(out, meta_size(ilst_size, room), box::kMeta));
  if (meta_full_box_) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.push_back(static_cast<uint8_t>(meta_version_flags_ >> shift));
    }
  }
  append(out, meta_before_);
  if (auto rendered = ilst.render_into(out, options); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  if (room != 0) append_free_box(out, room);
  append(out, meta_after_);
  append(out, udta_after_);
  return out;
}

// The most free space a save leaves next to the tag: more (a large picture
// removed, say) is given back rather than kept.
uint64_t most_room(const FileLayout& layout) noexcept {
  return most_space_kept(layout.file_size);
}

// The room left when `needed` bytes go into `available`, unless it is too
// little for a free box or more than a save keeps.
std::optional<uint64_t> room_kept(const FileLayout& layout, uint64_t available,
                                  uint64_t needed) noexcept {
  const auto room = room_for(available, needed);
  if (!room || *room > most_room(layout)) return std::nullopt;
  return room;
}

// Case 1: the ilst and the free boxes next to it in meta.
Result<std::optional<MetadataChange>> fit_in_meta(const FileLayout& layout, const Mp4Ilst& ilst,
                                                  const WriteOptions& options) {
  if (!layout.tag || !layout.tag->meta || !layout.tag->meta->ilst) {
    return std::optional<MetadataChange>();
  }
  const MetaLocation& meta = *layout.tag->meta;
  ByteRange region =
      range_of(meta.children, run_around(meta.children, *meta.ilst), meta.meta.end());
  auto room = room_kept(layout, region.length, ilst.rendered_size());
  if (!room) return std::optional<MetadataChange>();
  // An ilst of the old size replaces the old one alone: the free boxes stay
  // where the tagger left them (AtomicParsley's before the ilst), so the same
  // tag written again is the same bytes, which the save does not write.
  const BoxHeader& old_ilst = meta.children[*meta.ilst];
  if (ilst.rendered_size() == old_ilst.size) {
    region = {old_ilst.offset, old_ilst.size};
    room = 0;
  }
  std::vector<uint8_t> bytes;
  if (auto rendered = ilst.render_into(bytes, options, static_cast<size_t>(*room)); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  if (*room != 0) append_free_box(bytes, *room);
  MetadataChange change;
  change.splices.push_back({region, std::move(bytes)});
  return std::optional<MetadataChange>(std::move(change));
}

// The free boxes right after moov at the top level.
uint64_t free_after_moov(const FileLayout& layout) {
  uint64_t end = layout.moov.end();
  for (const BoxHeader& box : layout.top_level) {
    if (box.offset < end) continue;
    if (box.offset != end || !is_free_space(box.type) || box.end() > layout.file_size) break;
    end = box.end();
  }
  return end - layout.moov.end();
}

}  // namespace

Result<MetadataChange> place_metadata(const FileLayout& layout, ByteStream& source,
                                      const Mp4Ilst& ilst, const WriteOptions& options) {
  auto fitted = fit_in_meta(layout, ilst, options);
  if (!fitted) return unexpected(std::move(fitted).error());
  if (*fitted) return std::move(**fitted);

  auto builder = UdtaBuilder::prepare(layout, source);
  if (!builder) return unexpected(std::move(builder).error());
  const ByteRange region = builder->region();
  const uint64_t needed = builder->size(ilst.rendered_size(), 0);
  MetadataChange change;
  change.closed_box = builder->closed_last_child();

  // Case 2: inside the space udta and its free neighbours take in moov.
  if (auto room = room_kept(layout, region.length, needed)) {
    auto udta = builder->build(ilst, options, *room);
    if (!udta) return unexpected(std::move(udta).error());
    change.splices.push_back({region, std::move(*udta)});
    return change;
  }

  // Case 3: moov grows into the free boxes after it; the moov children after
  // the new udta move up with it. Not when the tag's own space is more than
  // a save keeps (case 4 gives that back). Of much free space after moov,
  // moov takes what it needs and the padding, and the rest stays a free box
  // after it.
  const uint64_t padding = options.preferred_padding < kMinBoxSize ? 0 : options.preferred_padding;
  const uint64_t free_after = free_after_moov(layout);
  const bool own_space_kept = region.length < needed || region.length - needed <= most_room(layout);
  if (auto room = room_for(region.length + free_after, needed);
      room && free_after != 0 && own_space_kept) {
    uint64_t left_after = 0;
    if (*room > most_room(layout) && *room > padding + kMinBoxSize) {
      left_after = *room - padding;
      *room = padding;
    }
    const uint64_t rest_size = layout.moov.end() - region.end();
    auto udta = builder->build(ilst, options, *room, static_cast<size_t>(rest_size + left_after));
    if (!udta) return unexpected(std::move(udta).error());
    auto rest = read_source(source, {region.end(), rest_size});
    if (!rest) return unexpected(std::move(rest).error());
    udta->insert(udta->end(), rest->begin(), rest->end());
    if (left_after != 0) append_free_box(*udta, left_after);
    const ByteRange replaced{region.offset, layout.moov.end() + free_after - region.offset};
    change.splices.push_back({replaced, std::move(*udta)});
    change.moov_growth = static_cast<int64_t>(free_after) - static_cast<int64_t>(left_after);
    return change;
  }

  // Case 4: moov changes size.
  auto udta = builder->build(ilst, options, padding);
  if (!udta) return unexpected(std::move(udta).error());
  change.moov_growth = static_cast<int64_t>(udta->size()) - static_cast<int64_t>(region.length);
  change.shift = change.moov_growth;
  change.splices.push_back({region, std::move(*udta)});
  return change;
}

}  // namespace tagsmith::engine::mp4
