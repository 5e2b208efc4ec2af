// Reading an MP4 file: the top-level boxes (walked by their headers, with
// seeks past their payloads), then moov and the tag inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/mp4/box_budget.h"
#include "engine/mp4/box_header.h"
#include "engine/mp4/moov_parser.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/tag_location.h"
#include "engine/read_options.h"

namespace tagsmith::engine::mp4 {

// Where everything a save must know about sits in the file.
struct FileLayout {
  uint64_t file_size = 0;
  // In file order, ftyp first. Outside strict mode the last box may extend
  // past the end of a truncated file (never moov).
  std::vector<BoxHeader> top_level;
  BoxHeader moov;
  std::vector<BoxHeader> moov_children;               // in file order
  std::vector<ChunkOffsetTable> chunk_offset_tables;  // of every track, in file order
  // Tracks whose chunk offsets were not found where they belong: a save
  // cannot keep them right, so it must not move the data after moov.
  size_t tracks_without_chunk_offsets = 0;
  // The first udta of moov and the tag in it; nothing when moov has no udta.
  std::optional<TagLocation> tag;
};

struct Mp4Structure {
  FileLayout layout;
  std::unique_ptr<Mp4Ilst> ilst;  // when moov/udta/meta holds an ilst
};

// Reads the file from position 0 of the stream.
Result<Mp4Structure> read_mp4_structure(ByteStream& stream, const ReadOptions& options,
                                        const Limits& limits = {});

}  // namespace tagsmith::engine::mp4
