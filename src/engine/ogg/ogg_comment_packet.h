// The comment packet of an Ogg stream as a save writes it: the codec's magic
// ("\x03vorbis", "OpusTags", nothing for Speex), the comment structure with
// the pictures as METADATA_BLOCK_PICTURE fields, and what the codec keeps
// after the structure (the Vorbis framing bit, Opus binary data); then the
// padding, which a save may shorten or lengthen with zeros.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/ogg/ogg_codecs.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {

struct OggCommentPacket {
  std::vector<uint8_t> content;
  // The padding the tag's trailing bytes held, as stored.
  std::vector<uint8_t> padding;
};

// The tag's trailing bytes split by the codec's rule: Vorbis keeps its first
// byte, with the framing bit set (a tag without trailing bytes gets a byte
// holding just the framing bit), and the bytes after it are padding; Opus
// keeps them all when the lowest bit of the first is set and treats them as
// padding otherwise; Speex defines nothing there, so all of it is padding.
// `vendor_if_none` is written for a tag without a vendor string. Fails with
// too much data when a length passes its 32-bit field, and before anything
// is rendered when the packet would be longer than kMaxOggPacketSize.
Result<OggCommentPacket> render_comment_packet(const OggCodec& codec,
                                               const VorbisComments& comments,
                                               std::string_view vendor_if_none);

}  // namespace tagsmith::engine
