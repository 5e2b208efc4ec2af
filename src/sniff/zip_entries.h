// The entries of a ZIP archive, walked through their local file headers from
// the start of the data (the central directory at the end may be cut off in
// the bytes a sniffer sees). Book and office formats are ZIP archives whose
// entry names and first entry tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sniff/byte_view.h"

namespace tagsmith::sniff {

struct ZipEntry {
  std::string_view name;
  uint16_t flags = 0;
  uint16_t method = 0;  // 0: stored
  // The entry's data as far as the bytes reach: all of it when the header
  // gives its size, else everything up to the next header.
  Bytes content;
  bool size_known = false;

  bool is_stored() const noexcept { return method == 0; }
};

class ZipEntries {
 public:
  explicit ZipEntries(Bytes data) noexcept : data_(data) {}

  // The next entry; none at the end of the data, at anything that is not a
  // local file header, or after kMaxEntries.
  std::optional<ZipEntry> next() noexcept;

  // The formats that are told apart by their entries name them early; a
  // walk goes no further than this.
  static constexpr size_t kMaxEntries = 256;

 private:
  Bytes data_;
  size_t offset_ = 0;
  size_t count_ = 0;
  bool done_ = false;
};

// Whether the first entry is a stored file named "mimetype" that holds
// exactly `type` (the Open Container Format of EPUB, ODF and OpenRaster).
bool leading_mimetype_is(Bytes data, std::string_view type) noexcept;

// Whether any entry is a stored "mimetype" file holding exactly `type`.
bool any_mimetype_is(Bytes data, std::string_view type) noexcept;

enum class OfficeApp { None, Word, Excel, PowerPoint };

// The application of an Office Open XML package: the first part under
// word/, xl/ or ppt/ decides, or, before such a part, the main document's
// content type in a stored [Content_Types].xml.
OfficeApp open_xml_app(Bytes data) noexcept;

}  // namespace tagsmith::sniff
