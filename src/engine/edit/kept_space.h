// How much free space a save keeps beside a tag it rewrites in its old
// place (ID3v2 padding, MP4 free boxes): enough that the next edits fit
// without moving the audio, but not what a removed picture left behind.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tagsmith::engine {

inline constexpr uint64_t kMostSpaceKept = 64 * 1024;

// The most free space kept in a file of `file_size` bytes: 64 KiB, or one
// hundredth of the file if that is more. More is given back.
constexpr uint64_t most_space_kept(uint64_t file_size) noexcept {
  return std::max(kMostSpaceKept, file_size / 100);
}

}  // namespace tagsmith::engine
