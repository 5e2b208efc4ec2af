#include "engine/ogg/ogg_comment_packet.h"

#include "engine/ogg/ogg_packets.h"

namespace tagsmith::engine {

Result<OggCommentPacket> render_comment_packet(const OggCodec& codec,
                                               const VorbisComments& comments,
                                               std::string_view vendor_if_none) {
  // Refused before a huge picture is encoded: the packet could not be
  // stored anyway.
  if (codec.comment_magic.size() + comments.structure_size(PictureHome::Fields, vendor_if_none) >
      kMaxOggPacketSize) {
    return unexpected(Error::too_much_data());
  }
  const std::vector<uint8_t>& trailing = comments.trailing_bytes();
  size_t kept = 0;
  switch (codec.tail) {
    case CommentTail::FramingBit: kept = trailing.empty() ? 0 : 1; break;
    case CommentTail::OpusExtra:
      kept = !trailing.empty() && (trailing[0] & 0x01) ? trailing.size() : 0;
      break;
    case CommentTail::Padding: kept = 0; break;
  }

  OggCommentPacket packet;
  std::vector<uint8_t>& content = packet.content;
  content.assign(codec.comment_magic.begin(), codec.comment_magic.end());
  // The structure goes straight into the packet, with room for what follows.
  if (auto rendered =
          comments.render_structure_into(content, PictureHome::Fields, vendor_if_none, kept + 1);
      !rendered) {
    return unexpected(std::move(rendered).error());
  }
  const auto kept_end = trailing.begin() + static_cast<std::ptrdiff_t>(kept);
  content.insert(content.end(), trailing.begin(), kept_end);
  if (codec.tail == CommentTail::FramingBit) {
    // A decoder refuses a comment header without its framing bit.
    if (kept == 0) content.push_back(0);
    content.back() |= 0x01;
  }
  packet.padding.assign(kept_end, trailing.end());
  return packet;
}

}  // namespace tagsmith::engine
