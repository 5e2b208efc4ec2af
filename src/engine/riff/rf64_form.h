// RF64 and BW64: WAVE forms whose 32-bit sizes may say 0xFFFFFFFF, with the
// real sizes in a "ds64" chunk that comes first (EBU Tech 3306, ITU-R
// BS.2088). The header reads "RF64" or "BW64" where RIFF has "RIFF", and its
// size field says 0xFFFFFFFF. ds64 holds the 64-bit sizes of the form, of the
// "data" chunk and the sample count, then a table of further chunk sizes by id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/io/byte_stream.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

inline constexpr uint64_t kDs64Offset = 12;   // the ds64 chunk header, right after the form header
inline constexpr uint32_t kDs64MinSize = 28;  // the three sizes and the table length

// Whether the 12-byte form header names an RF64 or BW64 WAVE form.
bool is_rf64_header(std::span<const uint8_t> head) noexcept;

// The sizes in a ds64 payload; nullopt when it is shorter than its fields or
// its table runs past it.
std::optional<LargeSizes> parse_ds64(std::span<const uint8_t> payload);

// Walks an RF64 or BW64 form as walk_iff_form walks a RIFF one (the layout
// names the RIFF container; its other fields apply), with the sizes of its
// ds64 chunk. The form's large_size_field is where ds64 keeps the form size.
Result<IffForm> walk_rf64_form(ByteStream& stream, const IffLayout& riff_layout);

}  // namespace tagsmith::engine
