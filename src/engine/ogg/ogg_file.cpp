#include "engine/ogg/ogg_file.h"

#include <cstring>

#include "engine/io/byte_reader.h"
#include "engine/ogg/ogg_codecs.h"
#include "engine/ogg/ogg_packets.h"
#include "engine/vorbis/vorbis_comment_reader.h"

namespace tagsmith::engine {
namespace {

// The comment structure of the codec's comment packet, with what follows it
// kept as trailing bytes.
Result<VorbisComments> parse_comment_packet(std::span<const uint8_t> packet, const OggCodec& codec,
                                            const ReadOptions& options) {
  const std::string_view magic = codec.comment_magic;
  if (packet.size() < magic.size() || std::memcmp(packet.data(), magic.data(), magic.size()) != 0) {
    return unexpected(Error::bad_data(codec.type, "Missing the comment header"));
  }
  ByteReader reader(packet.subspan(magic.size()));
  auto comments = parse_vorbis_comments(reader, options);
  if (!comments) return unexpected(std::move(comments).error());
  const auto rest = reader.rest();
  // A missing framing bit damages nothing we read; only strict parsing minds.
  if (codec.framing_bit && options.parsing_mode == ParsingMode::Strict &&
      (rest.empty() || (rest[0] & 0x01) == 0)) {
    return unexpected(Error::bad_data(codec.type, "The comment header lacks its framing bit"));
  }
  comments->set_trailing_bytes({rest.begin(), rest.end()});
  return comments;
}

// The first logical stream's identification packet and comment packet; the
// pages after the comment packet are not read.
Result<ReadResult> read_ogg_file(ByteStream& stream, const OggCodec& codec,
                                 const ReadOptions& options) {
  OggPacketReader packets(stream, stream.position(), codec.type);
  auto identification = packets.next_packet();
  if (!identification) return unexpected(std::move(identification).error());
  if (auto checked = codec.check_identification(*identification); !checked) {
    return unexpected(std::move(checked).error());
  }
  auto comment_packet = packets.next_packet();
  if (!comment_packet) return unexpected(std::move(comment_packet).error());
  auto comments = parse_comment_packet(*comment_packet, codec, options);
  if (!comments) return unexpected(std::move(comments).error());

  ReadResult result;
  result.file_type = codec.type;
  if (options.read_tags) {
    result.tags.push_back(std::make_unique<VorbisComments>(std::move(*comments)));
  }
  return result;
}

}  // namespace

Result<ReadResult> read_ogg_vorbis_file(ByteStream& stream, const ReadOptions& options) {
  return read_ogg_file(stream, ogg_vorbis_codec(), options);
}
Result<ReadResult> read_opus_file(ByteStream& stream, const ReadOptions& options) {
  return read_ogg_file(stream, opus_codec(), options);
}
Result<ReadResult> read_speex_file(ByteStream& stream, const ReadOptions& options) {
  return read_ogg_file(stream, speex_codec(), options);
}

}  // namespace tagsmith::engine
