/*
 * Turns the first logical stream's header packets into tags and an OggLayout for later saves. The
 * three public readers differ only in the codec they pass to read_ogg_file, which takes the
 * packets in stream order through one OggPacketReader. A bad identification or comment packet
 * fails the read. A problem found after them is mostly handed to the layout as the reason a save
 * is refused, so the tags stay readable.
 */
#include "engine/ogg/ogg_file.h"

#include <cstring>

#include "engine/io/byte_reader.h"
#include "engine/ogg/ogg_codecs.h"
#include "engine/ogg/ogg_layout.h"
#include "engine/ogg/ogg_packets.h"
#include "engine/vorbis/vorbis_comment_reader.h"

namespace tagsmith::engine {
namespace {

// The comment structure of the codec's comment packet, with what follows it
// kept as trailing bytes.
Result<VorbisComments> parse_comment_packet(std::span<const uint8_t> packet, const OggCodec& codec,
                                            const ReadOptions& options) {
  const std::string_view magic = codec.comment_magic;
  // The length test comes first so that memcmp stays inside a short packet. An empty magic, as for
  // Speex, matches every packet.
  if (packet.size() < magic.size() || std::memcmp(packet.data(), magic.data(), magic.size()) != 0) {
    return unexpected(Error::bad_data(codec.type, "Missing the comment header"));
  }
  ByteReader reader(packet.subspan(magic.size()));
  auto comments = parse_vorbis_comments(reader, options);
  if (!comments) return unexpected(std::move(comments).error());
  // What the parser left unconsumed, from the byte after the last comment on: a framing bit,
  // binary data or padding, depending on the codec.
  const auto rest = reader.rest();
  // A missing framing bit damages nothing we read; only strict parsing minds.
  if (codec.tail == CommentTail::FramingBit && options.parsing_mode == ParsingMode::Strict &&
      (rest.empty() || (rest[0] & 0x01) == 0)) {
    return unexpected(Error::bad_data(codec.type, "The comment header lacks its framing bit"));
  }
  // Stored unsplit; render_comment_packet later divides these bytes into kept content and padding
  // by the codec's tail rule.
  comments->set_trailing_bytes({rest.begin(), rest.end()});
  return comments;
}

bool starts_with(std::span<const uint8_t> packet, std::string_view magic) {
  return packet.size() >= magic.size() &&
         std::memcmp(packet.data(), magic.data(), magic.size()) == 0;
}

// The header packet after the comment packet (the Vorbis setup header),
// into the headers; a stream that lacks it reads, but cannot be saved:
// nullopt, or the reason. Input and output errors fail the read.
Result<std::optional<Error>> read_setup(OggPacketReader& packets, const OggCodec& codec,
                                        OggHeaders& headers) {
  auto setup = packets.next_packet();
  if (!setup) {
    // Other errors, such as a stream that ends early, become the reason for refusing a save.
    if (setup.error().kind() == ErrorKind::Io) return unexpected(std::move(setup).error());
    return std::optional<Error>(std::move(setup).error());
  }
  if (!starts_with(*setup, codec.setup_magic)) {
    return std::optional<Error>(Error::bad_data(codec.type, "Missing the setup header"));
  }
  headers.setup.assign(setup->begin(), setup->end());
  return std::optional<Error>();
}

// The first logical stream's header packets; the pages after them are not
// read.
Result<ReadResult> read_ogg_file(ByteStream& stream, const OggCodec& codec,
                                 const ReadOptions& options) {
  OggPacketReader packets(stream, stream.position(), codec.type);
  // Requested before the first packet is read, since the records must include the first page,
  // whose flags are tested below.
  packets.keep_page_records();
  auto identification = packets.next_packet();
  if (!identification) return unexpected(std::move(identification).error());
  if (auto checked = codec.check_identification(*identification); !checked) {
    return unexpected(std::move(checked).error());
  }
  OggHeaders headers;
  headers.identification.assign(identification->begin(), identification->end());
  auto comment_packet = packets.next_packet();
  if (!comment_packet) return unexpected(std::move(comment_packet).error());
  // The positions belong to the packet returned last, so they are taken before read_setup asks for
  // another one.
  headers.comment_begin = packets.packet_begin();
  headers.comment_end = packets.packet_end();
  auto comments = parse_comment_packet(*comment_packet, codec, options);
  if (!comments) return unexpected(std::move(comments).error());
  // Copied before the comments are moved into the result, and present even when the caller wants
  // no tags.
  headers.vendor = comments->vendor();

  std::optional<Error> refusal;
  // Bit 0x01 of the header type marks a page that starts inside a packet. The setup header is then
  // not looked for, as the save is refused already.
  if (packets.page_records().front().header_type & 0x01) {
    refusal = Error::bad_data(codec.type, "The first Ogg page continues a packet");
  } else if (!codec.setup_magic.empty()) {
    auto setup = read_setup(packets, codec, headers);
    if (!setup) return unexpected(std::move(setup).error());
    refusal = std::move(*setup);
  }
  headers.serial = packets.serial().value_or(0);
  headers.pages = packets.page_records();
  headers.other_serials = packets.other_serials();
  // Taken after the last header packet: the lacing values and body bytes still unread on the page
  // where it ended. They are copied because the layout outlives the packet reader.
  const auto rest_segments = packets.segments_left();
  const auto rest_body = packets.body_left();
  headers.rest_segments.assign(rest_segments.begin(), rest_segments.end());
  headers.rest_body.assign(rest_body.begin(), rest_body.end());

  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  headers.source_size = *size;
  ReadResult result;
  result.file_type = codec.type;
  // The comments are parsed even with tags switched off, so a malformed comment packet fails the
  // read either way.
  if (options.read_tags) {
    result.tags.push_back(std::make_unique<VorbisComments>(std::move(*comments)));
  }
  result.layout = refusal ? std::make_unique<OggLayout>(codec, std::move(headers), *refusal)
                          : std::make_unique<OggLayout>(codec, std::move(headers));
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
