#include "sniff/zip_entries.h"

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kLocalHeader = "PK\x03\x04"sv;
constexpr size_t kLocalHeaderSize = 30;
// General-purpose flag bit 3: the sizes follow the data in a descriptor.
constexpr uint16_t kSizesInDescriptor = 0x0008;
// A 32-bit size of all ones says the real size is in a ZIP64 extra field.
constexpr uint32_t kZip64Size = 0xFFFFFFFF;

// The offset of the next local file header at or after `from`, or the end.
size_t next_local_header(Bytes data, size_t from) noexcept {
  for (size_t at = from; at < data.size(); ++at) {
    if (has_at(data, at, kLocalHeader)) return at;
  }
  return data.size();
}

// Whether a mimetype entry holds exactly `type`. Without a size in the
// header, the content must be followed by the next ZIP record ("PK").
bool holds_exactly(const ZipEntry& entry, std::string_view type) noexcept {
  if (entry.name != "mimetype" || !entry.is_stored()) return false;
  if (entry.size_known) return as_chars(entry.content) == type;
  return has_at(entry.content, 0, type) &&
         (entry.content.size() == type.size() || has_at(entry.content, type.size(), "PK"));
}

}  // namespace

std::optional<ZipEntry> ZipEntries::next() noexcept {
  if (done_ || count_ == kMaxEntries || !has_at(data_, offset_, kLocalHeader)) {
    done_ = true;
    return std::nullopt;
  }
  const auto flags = u16le(data_, offset_ + 6);
  const auto method = u16le(data_, offset_ + 8);
  const auto compressed_size = u32le(data_, offset_ + 18);
  const auto name_size = u16le(data_, offset_ + 26);
  const auto extra_size = u16le(data_, offset_ + 28);
  if (!flags || !method || !compressed_size || !name_size || !extra_size) {
    done_ = true;
    return std::nullopt;
  }
  const size_t name_at = offset_ + kLocalHeaderSize;
  const auto name = bytes_at(data_, name_at, *name_size);
  if (!name) {
    done_ = true;
    return std::nullopt;
  }
  ++count_;

  ZipEntry entry;
  entry.name = as_chars(*name);
  entry.flags = *flags;
  entry.method = *method;
  const size_t content_at = name_at + *name_size + *extra_size;
  if (content_at > data_.size()) {
    done_ = true;
    return entry;
  }
  entry.size_known = *compressed_size != kZip64Size &&
                     (*compressed_size != 0 || (*flags & kSizesInDescriptor) == 0);
  if (entry.size_known) {
    const size_t available = data_.size() - content_at;
    const size_t size = *compressed_size < available ? *compressed_size : available;
    entry.content = data_.subspan(content_at, size);
    // A descriptor may follow the data: the next header is looked for.
    offset_ = (*flags & kSizesInDescriptor) != 0 ? next_local_header(data_, content_at + size)
                                                 : content_at + size;
  } else {
    offset_ = next_local_header(data_, content_at);
    entry.content = data_.subspan(content_at, offset_ - content_at);
  }
  return entry;
}

bool leading_mimetype_is(Bytes data, std::string_view type) noexcept {
  ZipEntries entries(data);
  const auto first = entries.next();
  return first && holds_exactly(*first, type);
}

bool any_mimetype_is(Bytes data, std::string_view type) noexcept {
  ZipEntries entries(data);
  while (const auto entry = entries.next()) {
    if (holds_exactly(*entry, type)) return true;
  }
  return false;
}

OfficeApp open_xml_app(Bytes data) noexcept {
  struct Marks {
    std::string_view folder;
    std::string_view main_content_type;
    OfficeApp app;
  };
  static constexpr Marks kMarks[] = {
      {"word/", "wordprocessingml.document.main+xml", OfficeApp::Word},
      {"xl/", "spreadsheetml.sheet.main+xml", OfficeApp::Excel},
      {"ppt/", "presentationml.presentation.main+xml", OfficeApp::PowerPoint},
  };
  ZipEntries entries(data);
  while (const auto entry = entries.next()) {
    for (const Marks& marks : kMarks) {
      if (entry->name.starts_with(marks.folder)) return marks.app;
    }
    if (entry->name == "[Content_Types].xml" && entry->is_stored()) {
      const std::string_view types = as_chars(entry->content);
      for (const Marks& marks : kMarks) {
        if (types.find(marks.main_content_type) != std::string_view::npos) return marks.app;
      }
    }
  }
  return OfficeApp::None;
}

}  // namespace tagsmith::sniff
