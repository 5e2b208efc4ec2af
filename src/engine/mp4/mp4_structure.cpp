/*
 * Builds the map of an MP4 that a later save relies on, in two passes over the stream: the
 * top-level headers, then the children of moov. The size of moov decides whether the second pass
 * works on one buffer or child by child; both ways feed the same MoovParser, whose result is
 * merged with the first pass. One box budget and one stream reader serve both passes, and the
 * first error ends the read.
 */
#include "engine/mp4/mp4_structure.h"

#include <optional>

#include "engine/mp4/moov_parser.h"
#include "engine/mp4/mp4_errors.h"
#include "engine/mp4/stream_box_reader.h"

namespace tagsmith::engine::mp4 {
namespace {

// Depths given to the budget count from here: a child of moov is at 2, and the children of a trak
// are at 3.
constexpr uint32_t kTopLevelDepth = 1;
// An ftyp payload holds at least the major brand and the minor version.
constexpr uint64_t kMinFtypPayload = 8;

struct TopLevel {
  uint64_t file_size = 0;
  std::vector<BoxHeader> boxes;
  std::optional<BoxHeader> moov;
};

Result<TopLevel> walk_top_level(ByteStream& stream, StreamBoxReader& reader, ParsingMode mode,
                                BoxBudget& budget, uint64_t moov_in_memory) {
  TopLevel top;
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  top.file_size = *size;
  const bool strict = mode == ParsingMode::Strict;
  uint64_t offset = 0;
  while (offset < top.file_size) {
    // A few stray bytes after the last box are not worth failing for.
    if (!strict && !top.boxes.empty() && top.file_size - offset < 8) break;
    if (auto admitted = budget.admit(kTopLevelDepth); !admitted) {
      return unexpected(std::move(admitted).error());
    }
    auto header = reader.header(offset, top.file_size, false);
    if (!header) return unexpected(std::move(header).error());
    if (top.boxes.empty()) {
      if (header->type != box::kFtyp) return unexpected(Error::mp4_atom(detail::kNoFtyp));
      if (header->payload_size() < kMinFtypPayload) {
        return unexpected(Error::mp4_atom(detail::kBadFtyp));
      }
    }
    // Compares with the bytes left instead of adding size to offset, which could wrap for a huge
    // 64-bit size. In a file of 1000 bytes, a box of 150 at offset 900 is truncated, as 150 > 100.
    const bool truncated = header->size > top.file_size - offset;
    // Outside strict mode a cut is accepted only in a later box other than moov, since ftyp and
    // moov must be whole to be read.
    if (truncated && (strict || top.boxes.empty() || header->type == box::kMoov)) {
      return unexpected(Error::mp4_atom(detail::kPastParent));
    }
    top.boxes.push_back(*header);
    // The first moov is the one parsed and edited; a later one is just another entry in boxes.
    if (header->type == box::kMoov && !top.moov) {
      top.moov = *header;
      // Read whole after the walk: a stream over a file reads it now, with
      // the header of the box behind it.
      if (!truncated && header->size <= moov_in_memory) {
        if (auto moved = stream.seek(header->offset); !moved) {
          return unexpected(std::move(moved).error());
        }
        stream.prefetch(header->size);
      }
    }
    // A truncated box is the last one: media data cut short by a download.
    if (truncated) break;
    // Only whole boxes get here, so offset cannot pass file_size.
    offset += header->size;
  }
  // An empty file never enters the loop and fails here in both modes.
  if (top.boxes.empty()) return unexpected(Error::mp4_atom(detail::kNoFtyp));
  return top;
}

Result<void> read_moov_in_memory(StreamBoxReader& reader, const BoxHeader& moov,
                                 MoovParser& parser) {
  auto bytes = reader.whole_box(moov);
  if (!bytes) return unexpected(std::move(bytes).error());
  const Box box{moov, *bytes};
  // The cursor is told where the payload starts in the file, so the children's headers carry file
  // offsets, which splices need, rather than positions in the buffer.
  BoxCursor cursor(box.payload(), moov.payload_offset());
  while (!cursor.at_end()) {
    auto child = cursor.next();
    if (!child) return unexpected(std::move(child).error());
    if (auto added = parser.add(*child, *bytes); !added) {
      return unexpected(std::move(added).error());
    }
  }
  return {};
}

// The chunk offset tables under a track too large to load, found by walking
// the headers of its boxes on the stream.
Result<void> find_chunk_offsets_streamed(StreamBoxReader& reader, const BoxHeader& parent,
                                         uint32_t depth, BoxBudget& budget,
                                         std::vector<BoxHeader>& parents,
                                         std::vector<ChunkOffsetTable>& tables) {
  uint64_t offset = parent.payload_offset();
  while (offset < parent.end()) {
    if (auto admitted = budget.admit(depth + 1); !admitted) return admitted;
    auto header = reader.header(offset, parent.end(), true);
    if (!header) return unexpected(std::move(header).error());
    // Taken before any descent, so the loop goes on after this child whether it is entered or
    // skipped.
    offset = header->end();
    if (header->type == box::kStco || header->type == box::kCo64) {
      // Copies the chain of boxes around the table, from the trak down to its direct parent. If an
      // stco later becomes a co64, patch_offsets enlarges each box in that chain; moov is not in
      // it, because Mp4Layout resizes moov itself.
      tables.push_back({*header, parents});
    } else if (leads_to_chunk_offsets(header->type) && header->type != box::kTrak) {
      // A nested trak is not entered, so a chain holds a single trak, at its front.
      parents.push_back(*header);
      auto walked =
          find_chunk_offsets_streamed(reader, *header, depth + 1, budget, parents, tables);
      // Popped before the result is checked, so that the next sibling's tables do not list this
      // box as a parent.
      parents.pop_back();
      if (!walked) return walked;
    }
  }
  return {};
}

// A moov too large to load: its children are walked on the stream, and only
// those that are small, or that may hold the tag, are loaded.
Result<void> read_moov_streamed(StreamBoxReader& reader, const BoxHeader& moov, MoovParser& parser,
                                BoxBudget& budget, uint64_t load_limit) {
  uint64_t offset = moov.payload_offset();
  while (offset < moov.end()) {
    auto header = reader.header(offset, moov.end(), true);
    if (!header) return unexpected(std::move(header).error());
    offset = header->end();
    // A udta is loaded whatever its size, because the parser needs its bytes to find the tag. For
    // other large boxes only the header is kept, plus the chunk offset tables if the box is a
    // trak.
    if (header->size > load_limit && header->type != box::kUdta) {
      std::vector<ChunkOffsetTable> tables;
      if (header->type == box::kTrak) {
        std::vector<BoxHeader> parents{*header};
        auto found = find_chunk_offsets_streamed(reader, *header, kTopLevelDepth + 1, budget,
                                                 parents, tables);
        if (!found) return found;
      }
      if (auto added = parser.add_unloaded(*header, std::move(tables)); !added) {
        return unexpected(std::move(added).error());
      }
      continue;
    }
    auto bytes = reader.whole_box(*header);
    if (!bytes) return unexpected(std::move(bytes).error());
    // The buffer holds just this child, so it serves as both the box's bytes and the buffer around
    // it; the in-memory path passes all of moov as the latter.
    if (auto added = parser.add(Box{*header, *bytes}, *bytes); !added) {
      return unexpected(std::move(added).error());
    }
  }
  return {};
}

}  // namespace

Result<Mp4Structure> read_mp4_structure(ByteStream& stream, const ReadOptions& options,
                                        const Limits& limits) {
  BoxBudget budget(limits);
  StreamBoxReader reader(stream);
  auto top = walk_top_level(stream, reader, options.parsing_mode, budget, limits.moov_in_memory);
  if (!top) return unexpected(std::move(top).error());
  if (!top->moov) return unexpected(Error::bad_data(FileType::Mp4, detail::kNoMoov));
  const BoxHeader& moov = *top->moov;

  MoovParser parser(options, budget);
  // The bound matches the prefetch test in walk_top_level: a moov of exactly moov_in_memory bytes
  // is still loaded whole.
  auto read = moov.size <= limits.moov_in_memory
                  ? read_moov_in_memory(reader, moov, parser)
                  : read_moov_streamed(reader, moov, parser, budget, limits.moov_in_memory);
  if (!read) return unexpected(std::move(read).error());
  auto contents = std::move(parser).finish();
  if (!contents) return unexpected(std::move(contents).error());

  Mp4Structure structure;
  structure.layout.file_size = top->file_size;
  structure.layout.top_level = std::move(top->boxes);
  // This refers to the copy in top->moov, not to an element of boxes, so moving boxes out above
  // did not disturb it.
  structure.layout.moov = moov;
  structure.layout.moov_children = std::move(contents->children);
  structure.layout.chunk_offset_tables = std::move(contents->chunk_offset_tables);
  structure.layout.tracks_without_chunk_offsets = contents->tracks_without_chunk_offsets;
  structure.layout.tag = std::move(contents->tag_location);
  structure.ilst = std::move(contents->ilst);
  return structure;
}

}  // namespace tagsmith::engine::mp4
