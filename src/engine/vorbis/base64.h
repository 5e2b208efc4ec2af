// Base64 as Vorbis comment fields carry pictures (the standard alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/shared_bytes.h"

namespace tagsmith::engine {

// Decodes standard base64 in one pass. Padding with "=" is optional, but when
// present it must complete the last group of four; any other character,
// misplaced padding or a dangling single character makes the text undecodable.
// The characters are decoded by the fastest implementation this processor
// runs (base64_decoders.h), all of which give the same result.
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text);
// The same, decoded into memory that can be shared (large pictures: the
// block pool's, see engine/io/block_pool.h).
std::optional<SharedBytes> decode_base64_shared(std::string_view text);

// Encodes in the standard alphabet with "=" padding: the form every reader
// accepts, and the one decode_base64 gives back unchanged.
std::string encode_base64(std::span<const uint8_t> bytes);

// The length of the base64 text of `size` bytes, padding included.
constexpr uint64_t base64_size(uint64_t size) noexcept {
  return (size + 2) / 3 * 4;
}
// The base64 text of `first` followed by `second`, as encode_base64 gives it,
// written at `out`, which has room for base64_size of both sizes: a picture
// and the fields in front of it are encoded in place, without being joined
// first.
void encode_base64_to(std::span<const uint8_t> first, std::span<const uint8_t> second,
                      char* out) noexcept;

}  // namespace tagsmith::engine
