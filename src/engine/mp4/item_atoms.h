// Building the bytes of ilst item atoms and changing stored ones: the write
// side of ilst_parser.h. Every atom built here gets a 32-bit size.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

// A data atom: version 0, the type code, locale 0, then the value.
std::vector<uint8_t> data_atom(uint32_t type_code, std::span<const uint8_t> value);

// The bytes of a data atom before its value of `value_size` bytes.
inline constexpr uint64_t kDataAtomHeaderSize = 16;
std::vector<uint8_t> data_atom_header(uint32_t type_code, uint64_t value_size);
// The 8-byte header of an item atom of `size` bytes in all.
std::vector<uint8_t> item_atom_header(const FourCC& type, uint64_t size);
// The header of a stored atom (its `header.header_size` bytes) with the size
// field set to `size`, as with_child_inserted sets it.
std::vector<uint8_t> resized_header(std::span<const uint8_t> header_bytes, const BoxHeader& header,
                                    uint64_t size);

// An item atom of `type` with the given children.
std::vector<uint8_t> item_atom(const FourCC& type, std::span<const std::vector<uint8_t>> children);

// A freeform atom: mean and name (full boxes), then the children.
std::vector<uint8_t> freeform_atom(std::string_view mean, std::string_view name,
                                   std::span<const std::vector<uint8_t>> children);

// The bytes of a stored atom with `child` inserted at `at` (an offset into
// the atom, from the end of its header to its end), the size field updated.
// An atom whose size was 0 ("to the end") gets its size written out.
std::vector<uint8_t> with_child_inserted(std::span<const uint8_t> atom, const BoxHeader& header,
                                         size_t at, std::span<const uint8_t> child);

// The stored atom with a 32-bit size written out when it was stored as 0
// ("to the end of the ilst"), so that atoms can follow it. Other atoms are
// copied as stored.
void append_with_explicit_size(std::vector<uint8_t>& out, std::span<const uint8_t> atom,
                               const BoxHeader& header);

}  // namespace tagsmith::engine::mp4
