// The EBML header that starts Matroska and WebM data, whose DocType element
// names the format.
#pragma once

#include <optional>
#include <string_view>

#include "sniff/byte_view.h"

namespace tagsmith::sniff {

// The DocType ("matroska", "webm") of the EBML header at the start of the
// data, without trailing NULs; none when there is no such header or the
// element lies beyond the data.
std::optional<std::string_view> ebml_doc_type(Bytes data) noexcept;

}  // namespace tagsmith::sniff
