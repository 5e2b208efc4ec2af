// Writing box headers, free boxes and size fields for a save.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"
#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

// A box needs at least its 8-byte header: free space of 1 to 7 bytes cannot
// be left behind.
inline constexpr uint64_t kMinBoxSize = 8;

inline bool is_free_space(const FourCC& type) noexcept {
  return type == box::kFree || type == box::kSkip;
}

// Appends an 8-byte header; fails when the size does not fit 32 bits.
Result<void> append_box_header(std::vector<uint8_t>& out, uint64_t size, const FourCC& type);

// Appends a free box of `size` bytes (at least kMinBoxSize) of zeros.
void append_free_box(std::vector<uint8_t>& out, uint64_t size);

// The splice that stores a new size for a stored box, in the field its
// header uses; nothing for a box stored with size 0 ("to the end of its
// parent"), which stays so. Fails when the size does not fit a 32-bit field.
Result<std::optional<Splice>> size_field_splice(const BoxHeader& box, uint64_t new_size);

// A box stored with size 0 ("to the end of its parent") that is no longer
// the last one: its size written out, in its copy that starts at
// `copy_offset` in the file, or as a splice of the file. Fails when the size
// does not fit the 32-bit field.
Result<void> close_open_box(std::vector<uint8_t>& copy, uint64_t copy_offset, const BoxHeader& box);
Result<Splice> close_open_box(const BoxHeader& box);

// The bytes of a range of the source.
Result<std::vector<uint8_t>> read_source(ByteStream& source, ByteRange range);

// The room left when `needed` bytes go into `available`, if that room is
// zero or can hold a free box.
std::optional<uint64_t> room_for(uint64_t available, uint64_t needed) noexcept;

}  // namespace tagsmith::engine::mp4
