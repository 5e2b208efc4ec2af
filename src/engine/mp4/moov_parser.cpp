#include "engine/mp4/moov_parser.h"

#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr uint32_t kMoovDepth = 1;

// mvhd: a version and flags word, then times, time scale and duration in 32
// bits (version 0) or 64 bits (version 1). The duration is the last field
// the audio properties need.
bool is_valid_mvhd(std::span<const uint8_t> payload) noexcept {
  if (payload.empty()) return false;
  const uint8_t version = payload[0];
  if (version > 1) return false;
  const size_t needed = version == 0 ? 4 + 4 * 4 : 4 + 8 + 8 + 4 + 8;
  return payload.size() >= needed;
}

// The boxes between a track and its sample table.
bool leads_to_chunk_offsets(const FourCC& type) noexcept {
  return type == box::kMdia || type == box::kMinf || type == box::kStbl;
}

}  // namespace

Result<void> MoovParser::add(const Box& child) {
  if (auto admitted = budget_.admit(kMoovDepth + 1); !admitted) return admitted;
  contents_.children.push_back(child.header);
  const FourCC& type = child.header.type;
  if (type == box::kMvhd) {
    if (!is_valid_mvhd(child.payload())) return unexpected(Error::mp4_atom(detail::kBadMvhd));
    has_mvhd_ = true;
  } else if (type == box::kTrak) {
    return collect_chunk_offsets(child, kMoovDepth + 1);
  } else if (type == box::kUdta && !seen_udta_) {
    // Only the first udta is looked at, as the place a save writes to.
    seen_udta_ = true;
    if (!options_.read_tags) return {};
    auto tag = parse_udta(child, kMoovDepth + 1, options_.parsing_mode, budget_);
    if (!tag) return unexpected(std::move(tag).error());
    tag_ = std::move(*tag);
  }
  return {};
}

Result<void> MoovParser::add_unloaded(const BoxHeader& child) {
  if (auto admitted = budget_.admit(kMoovDepth + 1); !admitted) return admitted;
  contents_.children.push_back(child);
  if (child.type == box::kMvhd) return unexpected(Error::mp4_atom(detail::kBadMvhd));
  if (child.type == box::kTrak) contents_.chunk_offsets_complete = false;
  return {};
}

Result<void> MoovParser::collect_chunk_offsets(const Box& parent, uint32_t depth) {
  BoxCursor cursor(parent.payload(), parent.header.payload_offset());
  while (!cursor.at_end()) {
    if (auto admitted = budget_.admit(depth + 1); !admitted) return admitted;
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    const FourCC& type = child->header.type;
    if (type == box::kStco || type == box::kCo64) {
      contents_.chunk_offset_tables.push_back(child->header);
    } else if (leads_to_chunk_offsets(type)) {
      if (auto walked = collect_chunk_offsets(*child, depth + 1); !walked) return walked;
    }
  }
  return {};
}

Result<MoovContents> MoovParser::finish(std::vector<uint8_t> source, uint64_t source_offset) && {
  if (!has_mvhd_) return unexpected(Error::bad_data(FileType::Mp4, detail::kNoMvhd));
  if (tag_) {
    contents_.ilst =
        std::make_unique<Mp4Ilst>(std::move(source), source_offset, std::move(tag_->location),
                                  std::move(tag_->items), options_.read_pictures);
  }
  return std::move(contents_);
}

}  // namespace tagsmith::engine::mp4
