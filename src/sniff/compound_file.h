// The directory of a compound file (the OLE structured storage of the older
// Office formats): which of the Office applications' main streams it holds,
// and the class of its root storage.
#pragma once

#include "sniff/byte_view.h"
#include "sniff/zip_entries.h"

namespace tagsmith::sniff {

inline constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Whether the data starts with a compound file header of a version and
// sector size the format defines.
bool is_compound_file(Bytes data) noexcept;

// Whether the directory, as far as the data holds it, names the main stream
// of the application's documents ("WordDocument", "Workbook" or "Book",
// "PowerPoint Document") or gives the root storage that application's class.
bool compound_file_holds(Bytes data, OfficeApp app) noexcept;

}  // namespace tagsmith::sniff
