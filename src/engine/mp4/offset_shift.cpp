#include "engine/mp4/offset_shift.h"

#include <algorithm>
#include <optional>

#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"
#include "engine/mp4/box_cursor.h"
#include "engine/mp4/box_write.h"
#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr FourCC kMoof = fourcc("moof");
constexpr FourCC kTraf = fourcc("traf");
constexpr FourCC kTfhd = fourcc("tfhd");
constexpr FourCC kMfra = fourcc("mfra");
constexpr FourCC kTfra = fourcc("tfra");
constexpr FourCC kSidx = fourcc("sidx");
// tfhd: a base data offset follows the track ID.
constexpr uint32_t kBaseDataOffsetPresent = 0x000001;

// Reads `width` bytes, most significant first. The caller must have checked that they lie inside
// the span.
uint64_t get_be(std::span<const uint8_t> bytes, size_t at, size_t width) noexcept {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
  return value;
}
void set_be(std::span<uint8_t> bytes, size_t at, uint64_t value, size_t width) noexcept {
  for (size_t i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  }
}

// One chunk offset table as stored, and whether it must become a co64.
struct Table {
  // Points into the layout's own list, so the layout must outlive the table.
  const ChunkOffsetTable* where = nullptr;
  std::vector<uint8_t> bytes;  // the whole box
  // Counted from the start of the box, header included, to index `bytes` directly.
  size_t entries_at = 0;       // in bytes
  uint32_t count = 0;
  size_t width = 4;
  // Set by patch_offsets once an entry would pass 32 bits, and not cleared again.
  bool promote = false;

  uint64_t entry(uint32_t i) const noexcept { return get_be(bytes, entries_at + i * width, width); }
};

// Loads the whole box and checks its count against its real length, so later loops over the
// entries can index without further tests.
Result<Table> load_table(const ChunkOffsetTable& where, ByteStream& source) {
  auto bytes = read_source(source, {where.box.offset, where.box.size});
  if (!bytes) return unexpected(std::move(bytes).error());
  Table table;
  table.where = &where;
  table.bytes = std::move(*bytes);
  table.width = where.box.type == box::kCo64 ? 8 : 4;
  ByteReader reader(std::span<const uint8_t>(table.bytes).subspan(where.box.header_size));
  reader.skip(4);  // version and flags
  table.count = reader.u32be();
  // Dividing the bytes left avoids multiplying a count taken from the file. With 16 bytes left, an
  // stco may claim up to 4 entries and a co64 up to 2.
  if (reader.overrun() || reader.remaining() / table.width < table.count) {
    return unexpected(Error::mp4_atom(detail::kBadChunkOffsets));
  }
  // The reader counts from the payload, so the header is added back: 8 + 8 = 16 for a box with an
  // 8-byte header.
  table.entries_at = where.box.header_size + reader.position();
  return table;
}

// The size of the co64 that replaces an stco.
uint64_t promoted_size(const Table& table) noexcept {
  // The 16 bytes are the 8-byte header, the version and flags word and the count; 3 entries give
  // 16 + 24 = 40.
  return 16 + uint64_t{8} * table.count;
}

bool needs_64_bits(const Table& table, const Shift& shift) {
  // A co64 already has room, and a shift that is not positive cannot push a 32-bit entry over the
  // limit.
  if (table.width == 8 || shift.by <= 0) return false;
  for (uint32_t i = 0; i < table.count; ++i) {
    // An entry of 4294967000 with a shift of 400 maps to 4294967400, above the limit of
    // 4294967295. One such entry is enough to convert the table.
    if (shift.map(table.entry(i)) > UINT32_MAX) return true;
  }
  return false;
}

// The box that replaces a table, or nothing when it stays as it is.
Result<std::optional<std::vector<uint8_t>>> patched_table(const Table& table, const Shift& shift) {
  if (table.promote) {
    std::vector<uint8_t> out;
    // The header is built anew because both the type and the size change.
    if (auto header = append_box_header(out, promoted_size(table), box::kCo64); !header) {
      return unexpected(std::move(header).error());
    }
    ByteWriter body;
    // The version and flags word of the stco, then the count.
    body.bytes(std::span<const uint8_t>(table.bytes).subspan(table.entries_at - 8, 8));
    for (uint32_t i = 0; i < table.count; ++i) body.u64be(shift.map(table.entry(i)));
    out.insert(out.end(), body.view().begin(), body.view().end());
    return std::optional<std::vector<uint8_t>>(std::move(out));
  }
  std::vector<uint8_t> out = table.bytes;
  bool changed = false;
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint64_t old_value = table.entry(i);
    const uint64_t new_value = shift.map(old_value);
    if (new_value == old_value) continue;
    set_be(out, table.entries_at + i * table.width, new_value, table.width);
    changed = true;
  }
  // Success with nothing to write, as when every chunk lies before the end of moov.
  if (!changed) return std::optional<std::vector<uint8_t>>{};
  return std::optional<std::vector<uint8_t>>(std::move(out));
}

// Walks the children of a loaded box (its payload starts `skip` bytes after
// the header), calling `visit` with each child; a damaged child fails.
template <class Visit>
Result<void> for_each_child(const Box& parent, size_t skip, std::string_view damage, Visit visit) {
  const auto payload = parent.payload();
  // Tested first because taking a subspan past the end of the payload is undefined.
  if (payload.size() < skip) return unexpected(Error::mp4_atom(damage));
  BoxCursor cursor(payload.subspan(skip), parent.header.payload_offset() + skip);
  while (!cursor.at_end()) {
    auto child = cursor.next();
    // The cursor's own error is replaced by the caller's message, which names the structure that
    // is damaged.
    if (!child) return unexpected(Error::mp4_atom(damage));
    if (auto visited = visit(*child); !visited) return visited;
  }
  return {};
}

// tfhd base data offsets of every track fragment of a moof.
Result<void> patch_moof(const Box& moof, const Shift& shift, std::vector<Splice>& splices) {
  return for_each_child(moof, 0, detail::kBadFragment, [&](const Box& traf) -> Result<void> {
    if (traf.header.type != kTraf) return {};
    return for_each_child(traf, 0, detail::kBadFragment, [&](const Box& tfhd) -> Result<void> {
      if (tfhd.header.type != kTfhd) return {};
      ByteReader reader(tfhd.payload());
      // The low 24 bits are the flags; the top byte is the version.
      const uint32_t flags = reader.u32be() & 0xFFFFFF;
      reader.skip(4);  // track ID
      // Without this flag the field is absent, and the bytes after the track ID mean something
      // else.
      if (!(flags & kBaseDataOffsetPresent)) return {};
      const size_t at = reader.position();
      const uint64_t base = reader.u64be();
      if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadFragment));
      const uint64_t moved = shift.map(base);
      if (moved == base) return {};
      ByteWriter field;
      field.u64be(moved);
      // Only the 8 bytes of the field are replaced. The position is in the old file, as for the
      // other splices.
      splices.push_back({{tfhd.header.payload_offset() + at, 8}, std::move(field).take()});
      return {};
    });
  });
}

// The moof offsets of the fragment index.
Result<void> patch_mfra(const Box& mfra, const Shift& shift, std::vector<Splice>& splices) {
  return for_each_child(mfra, 0, detail::kBadFragment, [&](const Box& tfra) -> Result<void> {
    if (tfra.header.type != kTfra) return {};
    // Entries are changed in a copy of the whole box, which then becomes a single splice however
    // many of them moved.
    std::vector<uint8_t> bytes(tfra.bytes.begin(), tfra.bytes.end());
    ByteReader reader(tfra.payload());
    const uint8_t version = reader.u8();
    reader.skip(3 + 4);  // flags, track ID
    const uint32_t sizes = reader.u32be();
    const uint32_t count = reader.u32be();
    const size_t width = version == 1 ? 8 : 4;
    // Three 2-bit fields each hold a length minus one, hence the added 3: the numbers after an
    // offset take from 3 to 12 bytes in total.
    const size_t numbers = ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
    bool changed = false;
    // Stopping at an overrun keeps a damaged, huge count from looping on long after the data has
    // ended.
    for (uint32_t i = 0; i < count && !reader.overrun(); ++i) {
      reader.skip(width);  // time
      const size_t at = tfra.header.header_size + reader.position();
      const uint64_t offset = width == 8 ? reader.u64be() : reader.u32be();
      reader.skip(numbers);
      // Leaves before an offset from an incomplete entry is used; the test after the loop then
      // reports the damage.
      if (reader.overrun()) break;
      const uint64_t moved = shift.map(offset);
      if (moved == offset) continue;
      // A tfra is not widened the way an stco is, so an offset that no longer fits in 32 bits
      // fails the save.
      if (width == 4 && moved > UINT32_MAX) return unexpected(Error::too_much_data());
      set_be(bytes, at, moved, width);
      changed = true;
    }
    if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadFragment));
    if (changed) splices.push_back({{tfra.header.offset, tfra.header.size}, std::move(bytes)});
    return {};
  });
}

// The segment index: its first offset counts from its own end, and each
// reference gives the size of a range that follows the previous one.
Result<void> patch_sidx(const Box& sidx, const Shift& shift, std::vector<Splice>& splices) {
  std::vector<uint8_t> bytes(sidx.bytes.begin(), sidx.bytes.end());
  ByteReader reader(sidx.payload());
  const uint8_t version = reader.u8();
  reader.skip(3 + 4 + 4);  // flags, reference ID, time scale
  const size_t width = version == 0 ? 4 : 8;
  reader.skip(width);  // earliest presentation time
  const size_t first_offset_at = sidx.header.header_size + reader.position();
  const uint64_t first_offset = width == 8 ? reader.u64be() : reader.u32be();
  reader.skip(2);
  const uint16_t count = reader.u16be();
  if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadSegmentIndex));
  // Offsets here are relative, so each end of a distance is mapped on its own and the difference
  // taken again. If moov ends at 1000 and the shift is 200, a sidx ending at 500 with first offset
  // 1000 points to 1500. That moves to 1700, so the new first offset is 1200. When both ends move,
  // the distance stays the same.
  const uint64_t anchor = sidx.header.end();
  uint64_t start = anchor + first_offset;
  const uint64_t new_anchor = shift.map(anchor);
  const uint64_t new_start = shift.map(start);
  // The first test keeps the unsigned subtraction from wrapping; the second rejects a distance
  // that a 32-bit field cannot hold.
  if (new_start < new_anchor || (width == 4 && new_start - new_anchor > UINT32_MAX)) {
    return unexpected(Error::too_much_data());
  }
  set_be(bytes, first_offset_at, new_start - new_anchor, width);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = sidx.header.header_size + reader.position();
    const uint32_t word = reader.u32be();
    reader.skip(8);  // duration, stream access point
    if (reader.overrun()) return unexpected(Error::mp4_atom(detail::kBadSegmentIndex));
    // The low 31 bits are the size. The top bit is the reference type and is put back unchanged
    // below.
    const uint32_t size = word & 0x7FFFFFFF;
    const uint64_t end = start + size;
    // A range changes size only if the end of moov falls inside it or at its end. With moov ending
    // at 1000 and a shift of 200, the range from 800 to 1200 becomes 800 to 1400, so 400 grows to
    // 600.
    const uint64_t new_size = shift.map(end) - shift.map(start);
    if (new_size > 0x7FFFFFFF) return unexpected(Error::too_much_data());
    set_be(bytes, at, (word & 0x80000000) | static_cast<uint32_t>(new_size), 4);
    // Continues in old positions; carrying on from a mapped end would apply the shift twice.
    start = end;
  }
  // An index whose distances all stayed the same produces no splice.
  if (!std::equal(bytes.begin(), bytes.end(), sidx.bytes.begin())) {
    splices.push_back({{sidx.header.offset, sidx.header.size}, std::move(bytes)});
  }
  return {};
}

// Scans the top-level boxes, loading the moof, mfra and sidx ones whole. Other boxes, media data
// among them, are skipped unread.
Result<void> patch_fragments(const FileLayout& layout, ByteStream& source, const Shift& shift,
                             std::vector<Splice>& splices) {
  for (const BoxHeader& top : layout.top_level) {
    const bool wanted = top.type == kMoof || top.type == kMfra || top.type == kSidx;
    // A box cut short by the end of the file cannot be walked; its data is
    // lost anyway.
    if (!wanted || top.end() > layout.file_size) continue;
    auto bytes = read_source(source, {top.offset, top.size});
    if (!bytes) return unexpected(std::move(bytes).error());
    const Box box{top, *bytes};
    auto patched = top.type == kMoof   ? patch_moof(box, shift, splices)
                   : top.type == kMfra ? patch_mfra(box, shift, splices)
                                       : patch_sidx(box, shift, splices);
    if (!patched) return patched;
  }
  return {};
}

// Whether a top-level box after moov could hold samples: any box but free
// space.
bool media_may_follow_moov(const FileLayout& layout) noexcept {
  return std::any_of(layout.top_level.begin(), layout.top_level.end(), [&](const BoxHeader& top) {
    return top.offset >= layout.moov.end() && !is_free_space(top.type);
  });
}

}  // namespace

Result<OffsetPatches> patch_offsets(const FileLayout& layout, ByteStream& source,
                                    int64_t metadata_shift) {
  OffsetPatches patches;
  if (metadata_shift == 0) return patches;
  // Offsets that cannot be found cannot be moved: a track's samples may lie
  // in any box after moov but free space, so none of those may move.
  if (layout.tracks_without_chunk_offsets > 0 && media_may_follow_moov(layout)) {
    return unexpected(Error::encode_failed(FileType::Mp4, detail::kChunkOffsetsNotFound));
  }
  std::vector<Table> tables;
  for (const ChunkOffsetTable& where : layout.chunk_offset_tables) {
    auto table = load_table(where, source);
    if (!table) return unexpected(std::move(table).error());
    tables.push_back(std::move(*table));
  }
  // Each table that becomes a co64 makes moov larger and so moves the data
  // further: look again until no more tables need 64 bits.
  Shift shift{layout.moov.end(), metadata_shift};
  for (bool more = true; more;) {
    more = false;
    for (Table& table : tables) {
      if (table.promote || !needs_64_bits(table, shift)) continue;
      table.promote = true;
      const int64_t growth =
          static_cast<int64_t>(promoted_size(table)) - static_cast<int64_t>(table.where->box.size);
      patches.moov_growth += growth;
      shift.by += growth;
      more = true;
    }
  }
  // The boxes around a co64 that replaced an stco grow with it.
  std::map<uint64_t, std::pair<BoxHeader, int64_t>> parents;
  for (const Table& table : tables) {
    auto patched = patched_table(table, shift);
    if (!patched) return unexpected(std::move(patched).error());
    if (!*patched) continue;
    const BoxHeader& box = table.where->box;
    if (table.promote) {
      const int64_t growth =
          static_cast<int64_t>((*patched)->size()) - static_cast<int64_t>(box.size);
      for (const BoxHeader& parent : table.where->parents) {
        auto [at, added] = parents.try_emplace(parent.offset, parent, 0);
        at->second.second += growth;
      }
    }
    patches.splices.push_back({{box.offset, box.size}, std::move(**patched)});
  }
  for (const auto& [offset, parent] : parents) {
    const auto& [header, growth] = parent;
    if (header.size_to_end) patches.open_box_growth[offset] = growth;
    auto field = size_field_splice(header, header.size + static_cast<uint64_t>(growth));
    if (!field) return unexpected(std::move(field).error());
    if (*field) patches.splices.push_back(std::move(**field));
  }
  if (auto fragments = patch_fragments(layout, source, shift, patches.splices); !fragments) {
    return unexpected(std::move(fragments).error());
  }
  std::sort(patches.splices.begin(), patches.splices.end(),
            [](const Splice& a, const Splice& b) { return a.range.offset < b.range.offset; });
  return patches;
}

}  // namespace tagsmith::engine::mp4
