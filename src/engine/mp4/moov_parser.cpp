#include "engine/mp4/moov_parser.h"

#include "engine/mp4/ilst_parser.h"
#include "engine/mp4/mp4_errors.h"
#include "engine/mp4/udta_parser.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr uint32_t kMoovDepth = 1;
constexpr uint32_t kUdtaDepth = kMoovDepth + 1;
// moov, udta, meta: the ilst is at depth 4.
constexpr uint32_t kIlstDepth = kUdtaDepth + 2;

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

}  // namespace

bool leads_to_chunk_offsets(const FourCC& type) noexcept {
  return type == box::kTrak || type == box::kMdia || type == box::kMinf || type == box::kStbl;
}

Result<void> MoovParser::add(const Box& child, const SharedBytes& memory) {
  if (auto admitted = budget_.admit(kMoovDepth + 1); !admitted) return admitted;
  contents_.children.push_back(child.header);
  const FourCC& type = child.header.type;
  if (type == box::kMvhd) {
    if (!is_valid_mvhd(child.payload())) return unexpected(Error::mp4_atom(detail::kBadMvhd));
    has_mvhd_ = true;
  } else if (type == box::kTrak) {
    std::vector<BoxHeader> parents{child.header};
    const size_t tables_before = contents_.chunk_offset_tables.size();
    auto collected = collect_chunk_offsets(child, kMoovDepth + 1, parents);
    if (collected && contents_.chunk_offset_tables.size() == tables_before) {
      ++contents_.tracks_without_chunk_offsets;
    }
    return collected;
  } else if (type == box::kUdta && !seen_udta_) {
    seen_udta_ = true;
    // Only the first udta is looked at, as the place a save writes to.
    return add_udta(child, memory);
  }
  return {};
}

Result<void> MoovParser::add_udta(const Box& udta, const SharedBytes& memory) {
  auto contents = parse_udta(udta, kUdtaDepth, budget_);
  // A read without tags does not fail for a damaged udta (it only misses
  // where the tag sits).
  if (!contents)
    return options_.read_tags ? unexpected(std::move(contents).error()) : Result<void>{};
  contents_.tag_location = std::move(contents->location);
  if (!contents->ilst || !options_.read_tags) return {};
  // The tag keeps the ilst's part of the memory it was read into, with
  // every range relative to the ilst's first byte rather than to the file.
  SharedBytes ilst_bytes = memory.part(contents->ilst->bytes);
  BoxHeader local = contents->ilst->header;
  local.offset = 0;
  auto items = parse_ilst(Box{local, ilst_bytes}, kIlstDepth, options_.parsing_mode, budget_);
  if (!items) return unexpected(std::move(items).error());
  contents_.ilst =
      std::make_unique<Mp4Ilst>(std::move(ilst_bytes), std::move(*items), options_.read_pictures);
  return {};
}

Result<void> MoovParser::add_unloaded(const BoxHeader& child,
                                      std::vector<ChunkOffsetTable> tables) {
  if (auto admitted = budget_.admit(kMoovDepth + 1); !admitted) return admitted;
  contents_.children.push_back(child);
  if (child.type == box::kMvhd) return unexpected(Error::mp4_atom(detail::kBadMvhd));
  if (child.type == box::kTrak && tables.empty()) ++contents_.tracks_without_chunk_offsets;
  for (ChunkOffsetTable& table : tables) contents_.chunk_offset_tables.push_back(std::move(table));
  return {};
}

Result<void> MoovParser::collect_chunk_offsets(const Box& parent, uint32_t depth,
                                               std::vector<BoxHeader>& parents) {
  BoxCursor cursor(parent.payload(), parent.header.payload_offset());
  while (!cursor.at_end()) {
    if (auto admitted = budget_.admit(depth + 1); !admitted) return admitted;
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    const FourCC& type = child->header.type;
    if (type == box::kStco || type == box::kCo64) {
      contents_.chunk_offset_tables.push_back({child->header, parents});
    } else if (leads_to_chunk_offsets(type) && type != box::kTrak) {
      parents.push_back(child->header);
      auto walked = collect_chunk_offsets(*child, depth + 1, parents);
      parents.pop_back();
      if (!walked) return walked;
    }
  }
  return {};
}

Result<MoovContents> MoovParser::finish() && {
  if (!has_mvhd_) return unexpected(Error::bad_data(FileType::Mp4, detail::kNoMvhd));
  return std::move(contents_);
}

}  // namespace tagsmith::engine::mp4
