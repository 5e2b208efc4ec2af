// Whole MP4 files for the save tests: tracks whose chunks point at known
// bytes of mdat, so that a test can check every offset after a save.
#pragma once

#include <functional>
#include <optional>

#include "box_builder.h"
#include "read_helpers.h"

namespace tagsmith::engine::mp4::testing {

inline constexpr size_t kChunkSize = 32;

// The chunk offset table of a track (stco, or co64 with `wide`).
inline Bytes chunk_offsets(const std::vector<uint64_t>& entries, bool wide) {
  Bytes payload = be32(static_cast<uint32_t>(entries.size()));
  for (uint64_t entry : entries) put_be(payload, entry, wide ? 8 : 4);
  return full_box(wide ? "co64" : "stco", 0, payload);
}
inline Bytes track(const Bytes& table) {
  return box("trak", box("mdia", box("minf", box("stbl", table))));
}

// Distinct bytes for every chunk: chunk i is kChunkSize bytes of i + 1.
inline Bytes chunk_payload(size_t chunks) {
  Bytes payload;
  for (size_t i = 0; i < chunks; ++i) payload.insert(payload.end(), kChunkSize, uint8_t(i + 1));
  return payload;
}

struct FileShape {
  size_t tracks = 1;
  size_t chunks_per_track = 3;
  std::vector<bool> wide;  // co64 for track i when set
  bool moov_first = true;
  // The children of moov after mvhd and the tracks (udta, free, ...).
  Bytes moov_tail;
  // Top-level boxes right after moov.
  Bytes after_moov;
};

// ftyp, moov and mdat (in the order of the shape) with the tracks'
// chunks interleaved in mdat.
inline Bytes build_file(const FileShape& shape) {
  const size_t chunks = shape.tracks * shape.chunks_per_track;
  const Bytes media = box("mdat", chunk_payload(chunks));
  auto moov_for = [&](uint64_t payload_at) {
    Bytes children = mvhd();
    for (size_t t = 0; t < shape.tracks; ++t) {
      std::vector<uint64_t> entries;
      for (size_t c = 0; c < shape.chunks_per_track; ++c) {
        entries.push_back(payload_at + (c * shape.tracks + t) * kChunkSize);
      }
      const bool wide = t < shape.wide.size() && shape.wide[t];
      children = cat({children, track(chunk_offsets(entries, wide))});
    }
    return box("moov", cat({children, shape.moov_tail}));
  };
  const Bytes head = ftyp();
  if (!shape.moov_first) {
    return cat({head, media, moov_for(head.size() + 8), shape.after_moov});
  }
  const size_t moov_size = moov_for(0).size();
  return cat({head, moov_for(head.size() + moov_size + shape.after_moov.size() + 8),
              shape.after_moov, media});
}

inline std::vector<uint64_t> table_entries(std::span<const uint8_t> file, const BoxHeader& table) {
  ByteReader reader(file.subspan(static_cast<size_t>(table.payload_offset()),
                                 static_cast<size_t>(table.payload_size())));
  reader.skip(4);
  const uint32_t count = reader.u32be();
  std::vector<uint64_t> entries;
  for (uint32_t i = 0; i < count; ++i) {
    entries.push_back(table.type == box::kCo64 ? reader.u64be() : reader.u32be());
  }
  return entries;
}

// Every chunk offset of the saved file points at the bytes its chunk had.
inline void expect_chunks_kept(std::span<const uint8_t> before, std::span<const uint8_t> after) {
  SpanStream old_stream(before), new_stream(after);
  auto old_structure = read_mp4_structure(old_stream, {});
  auto new_structure = read_mp4_structure(new_stream, {});
  ASSERT_TRUE(old_structure && new_structure);
  const auto& old_tables = old_structure->layout.chunk_offset_tables;
  const auto& new_tables = new_structure->layout.chunk_offset_tables;
  ASSERT_EQ(old_tables.size(), new_tables.size());
  for (size_t t = 0; t < old_tables.size(); ++t) {
    const auto old_entries = table_entries(before, old_tables[t].box);
    const auto new_entries = table_entries(after, new_tables[t].box);
    ASSERT_EQ(old_entries.size(), new_entries.size());
    for (size_t c = 0; c < old_entries.size(); ++c) {
      SCOPED_TRACE("track " + std::to_string(t) + " chunk " + std::to_string(c));
      ASSERT_LE(new_entries[c] + kChunkSize, after.size());
      EXPECT_TRUE(
          std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_entries[c]),
                     before.begin() + static_cast<std::ptrdiff_t>(old_entries[c] + kChunkSize),
                     after.begin() + static_cast<std::ptrdiff_t>(new_entries[c])));
    }
  }
}

}  // namespace tagsmith::engine::mp4::testing
