// Undoing the unsynchronisation scheme, which writes 0xFF 0x00 wherever the
// data holds 0xFF so that no MPEG frame sync appears inside a tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tagsmith::engine::id3v2 {

// The data with every 0xFF 0x00 turned back into 0xFF; nullopt when the data
// holds no such pair, so that callers can keep the bytes they already have.
std::optional<std::vector<uint8_t>> remove_unsynchronisation(std::span<const uint8_t> data);

}  // namespace tagsmith::engine::id3v2
