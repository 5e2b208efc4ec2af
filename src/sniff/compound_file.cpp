#include "sniff/compound_file.h"

#include <array>

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

constexpr size_t kHeaderSize = 512;
constexpr size_t kDirectoryEntrySize = 128;
constexpr size_t kHeaderFatSectors = 109;  // the DIFAT array inside the header
// Sector numbers from here up are markers (end of chain, free, ...).
constexpr uint32_t kMaxRegularSector = 0xFFFFFFF9;

struct Layout {
  size_t sector_size = 0;
};

std::optional<Layout> header_layout(Bytes data) noexcept {
  if (!starts_with(data, kCompoundFileSignature) || data.size() < kHeaderSize) return std::nullopt;
  const auto major = u16le(data, 0x1A);
  const auto byte_order = u16le(data, 0x1C);
  const auto sector_shift = u16le(data, 0x1E);
  if (byte_order != 0xFFFE) return std::nullopt;
  if (major == 3 && sector_shift == 9) return Layout{512};
  if (major == 4 && sector_shift == 12) return Layout{4096};
  return std::nullopt;
}

// Where a sector starts: sector 0 follows the header, which takes one
// sector's room.
std::optional<size_t> sector_start(Bytes data, const Layout& layout, uint32_t number) noexcept {
  if (number > kMaxRegularSector) return std::nullopt;
  const uint64_t start = (static_cast<uint64_t>(number) + 1) * layout.sector_size;
  if (start >= data.size()) return std::nullopt;
  return static_cast<size_t>(start);
}

// A sector's bytes as far as the data holds them.
std::optional<Bytes> sector(Bytes data, const Layout& layout, uint32_t number) noexcept {
  const auto start = sector_start(data, layout, number);
  if (!start) return std::nullopt;
  const size_t available = data.size() - *start;
  return data.subspan(*start, available < layout.sector_size ? available : layout.sector_size);
}

// The sector after `number` in its chain, by the allocation table sectors
// that the header lists.
std::optional<uint32_t> next_sector(Bytes data, const Layout& layout, uint32_t number) noexcept {
  const size_t per_sector = layout.sector_size / 4;
  const size_t table_index = number / per_sector;
  if (table_index >= kHeaderFatSectors) return std::nullopt;
  const auto table_sector = u32le(data, 0x4C + table_index * 4);
  if (!table_sector) return std::nullopt;
  const auto table = sector(data, layout, *table_sector);
  if (!table) return std::nullopt;
  return u32le(*table, (number % per_sector) * 4);
}

// Whether a directory entry's UTF-16 name is the ASCII text, ignoring ASCII
// case as the format's name comparison does.
bool entry_named(Bytes entry, std::string_view name) noexcept {
  const auto length = u16le(entry, 0x40);  // in bytes, with the closing NUL
  if (length != (name.size() + 1) * 2) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto unit = u16le(entry, i * 2);
    if (!unit || *unit > 0x7F) return false;
    auto lower = [](uint16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(*unit) != lower(static_cast<uint8_t>(name[i]))) return false;
  }
  return true;
}

struct AppMarks {
  OfficeApp app;
  std::array<std::string_view, 2> streams;  // empty names unused
  std::array<std::string_view, 2> classes;  // the root's CLSID as stored
};

// Class identifiers are stored with their first three fields little-endian.
constexpr AppMarks kAppMarks[] = {
    {OfficeApp::Word,
     {"WordDocument", ""},
     {"\x06\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv,    // Word 97
      "\x00\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv}},  // Word 6
    {OfficeApp::Excel,
     {"Workbook", "Book"},
     {"\x20\x08\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv,    // Excel 97
      "\x10\x08\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv}},  // Excel 5
    {OfficeApp::PowerPoint,
     {"PowerPoint Document", ""},
     {"\x10\x8D\x81\x64\x9B\x4F\xCF\x11\x86\xEA\x00\xAA\x00\xB9\x29\xE8"sv, ""}},
};

bool entry_marks(Bytes entry, const AppMarks& marks, bool is_root) noexcept {
  constexpr uint8_t kStream = 2;
  constexpr uint8_t kRootStorage = 5;
  const uint8_t type = entry[0x42];
  if (type == kStream) {
    for (std::string_view stream : marks.streams) {
      if (!stream.empty() && entry_named(entry, stream)) return true;
    }
  }
  if (is_root && type == kRootStorage) {
    for (std::string_view clsid : marks.classes) {
      if (!clsid.empty() && has_at(entry, 0x50, clsid)) return true;
    }
  }
  return false;
}

}  // namespace

bool is_compound_file(Bytes data) noexcept {
  return header_layout(data).has_value();
}

bool compound_file_holds(Bytes data, OfficeApp app) noexcept {
  const auto layout = header_layout(data);
  if (!layout) return false;
  const AppMarks* marks = nullptr;
  for (const AppMarks& candidate : kAppMarks) {
    if (candidate.app == app) marks = &candidate;
  }
  if (marks == nullptr) return false;

  // The directory chain, followed no further than the data has sectors (a
  // longer chain loops).
  auto number = u32le(data, 0x30);
  const size_t max_sectors = data.size() / layout->sector_size;
  bool is_root = true;
  for (size_t walked = 0; number && walked <= max_sectors; ++walked) {
    // The last sector may be cut short: its whole entries still count.
    const auto directory = sector(data, *layout, *number);
    if (!directory) return false;
    for (size_t at = 0; at + kDirectoryEntrySize <= directory->size(); at += kDirectoryEntrySize) {
      if (entry_marks(directory->subspan(at, kDirectoryEntrySize), *marks, is_root)) return true;
      is_root = false;
    }
    number = next_sector(data, *layout, *number);
  }
  return false;
}

}  // namespace tagsmith::sniff
