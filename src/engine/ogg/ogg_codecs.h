// What the Ogg reader needs to know of each codec: how to check its first
// header packet, and where its comment packet holds the comment structure.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/error.h"
#include "engine/file_type.h"

namespace tagsmith::engine {

struct OggCodec {
  FileType type;
  // Fails unless the packet is a sound identification header of the codec.
  Result<void> (*check_identification)(std::span<const uint8_t> packet);
  // The bytes before the comment structure in the comment packet.
  std::string_view comment_magic;
  // Whether a framing bit follows the comment structure.
  bool framing_bit;
};

const OggCodec& ogg_vorbis_codec() noexcept;
const OggCodec& opus_codec() noexcept;
const OggCodec& speex_codec() noexcept;

}  // namespace tagsmith::engine
