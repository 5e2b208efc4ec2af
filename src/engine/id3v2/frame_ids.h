// Frame IDs across versions: the ID3v2.3 counterparts of ID3v2.2's
// three-character IDs, and the ID3v2.3 frames that ID3v2.4 replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tagsmith::engine::id3v2 {

// The ID3v2.3 counterpart of an ID3v2.2 frame ID, if it has one.
std::optional<std::string_view> v23_counterpart(std::string_view v22_id) noexcept;

// The ID whose field layout a stored frame has, in ID3v2.3/2.4 terms: the
// counterpart of an ID3v2.2 ID, or the stored ID itself. ("PIC" gives "APIC",
// although its layout differs in the image format field.)
std::string_view layout_id(std::string_view stored_id, uint8_t major) noexcept;

// The ID3v2.4 frame that replaced an ID3v2.3 one, for the renames that keep
// the content as it is: TORY -> TDOR, IPLS -> TIPL. (TYER, TDAT and TIME
// become TDRC by a merge of their values, see implicit_conversions.h.)
std::optional<std::string_view> v24_rename(std::string_view v23_id) noexcept;

}  // namespace tagsmith::engine::id3v2
