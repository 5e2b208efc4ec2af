// What the Ogg reader needs to know of each codec: how to check its first
// header packet, and where its comment packet holds the comment structure.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/error.h"
#include "engine/file_type.h"

namespace tagsmith::engine {

// What may follow the comment structure in the comment packet.
enum class CommentTail {
  FramingBit,  // Vorbis: a byte whose lowest bit is the framing bit, then padding
  OpusExtra,   // Opus: data to keep when its first byte's lowest bit is set, else padding
  Padding,     // Speex: nothing defined, so padding
};

struct OggCodec {
  FileType type;
  // Fails unless the packet is a sound identification header of the codec.
  Result<void> (*check_identification)(std::span<const uint8_t> packet);
  // The bytes before the comment structure in the comment packet.
  std::string_view comment_magic;
  CommentTail tail;
  // The first bytes of the header packet that follows the comment packet
  // (the Vorbis setup header); empty when the comment packet is the last
  // header packet.
  std::string_view setup_magic;
};

const OggCodec& ogg_vorbis_codec() noexcept;
const OggCodec& opus_codec() noexcept;
const OggCodec& speex_codec() noexcept;

}  // namespace tagsmith::engine
