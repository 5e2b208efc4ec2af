#include "engine/ogg/ogg_codecs.h"

#include "engine/io/byte_reader.h"

namespace tagsmith::engine {
namespace {

// "\x01vorbis", version 0, channels, sample rate, three bitrates, the two
// block sizes and the framing bit: 30 bytes.
Result<void> check_vorbis_identification(std::span<const uint8_t> packet) {
  ByteReader reader(packet);
  if (reader.chars(7) != std::string_view("\x01vorbis", 7)) {
    return unexpected(Error::bad_data(FileType::Vorbis, "Missing the identification header"));
  }
  const uint32_t version = reader.u32le();
  const uint8_t channels = reader.u8();
  const uint32_t sample_rate = reader.u32le();
  reader.skip(12 + 1 + 1);
  if (reader.overrun()) {
    return unexpected(Error::bad_data(FileType::Vorbis, "The identification header is too short"));
  }
  if (version != 0 || channels == 0 || sample_rate == 0) {
    return unexpected(Error::bad_data(FileType::Vorbis, "Invalid identification header"));
  }
  return {};
}

// "OpusHead", version, channels, pre-skip, input rate, output gain, mapping
// family and, for families other than 0, the channel mapping table.
Result<void> check_opus_head(std::span<const uint8_t> packet) {
  ByteReader reader(packet);
  if (reader.chars(8) != "OpusHead") {
    return unexpected(Error::bad_data(FileType::Opus, "Missing the identification header"));
  }
  const uint8_t version = reader.u8();
  const uint8_t channels = reader.u8();
  reader.skip(2 + 4 + 2);
  const uint8_t family = reader.u8();
  if (reader.overrun()) {
    return unexpected(Error::bad_data(FileType::Opus, "The identification header is too short"));
  }
  // Versions with the same upper four bits are compatible.
  if ((version >> 4) != 0) {
    return unexpected(Error::bad_data(FileType::Opus, "Unsupported identification header version"));
  }
  if (channels == 0 || (family == 0 && channels > 2)) {
    return unexpected(Error::bad_data(FileType::Opus, "Invalid channel count"));
  }
  if (family != 0) {
    const uint8_t streams = reader.u8();
    const uint8_t coupled = reader.u8();
    reader.skip(channels);
    if (reader.overrun() || streams == 0 || coupled > streams) {
      return unexpected(Error::bad_data(FileType::Opus, "Invalid channel mapping table"));
    }
  }
  return {};
}

// "Speex   ", the version text, then sixteen 32-bit numbers: 80 bytes.
Result<void> check_speex_header(std::span<const uint8_t> packet) {
  ByteReader reader(packet);
  if (reader.chars(8) != "Speex   ") {
    return unexpected(Error::bad_data(FileType::Speex, "Missing the identification header"));
  }
  reader.skip(20 + 4 + 4);  // version text, version id, header size
  const auto sample_rate = static_cast<int32_t>(reader.u32le());
  const auto mode = static_cast<int32_t>(reader.u32le());
  reader.skip(4);  // mode bitstream version
  const auto channels = static_cast<int32_t>(reader.u32le());
  reader.skip(7 * 4);  // bitrate to the second reserved field
  if (reader.overrun()) {
    return unexpected(Error::bad_data(FileType::Speex, "The identification header is too short"));
  }
  // Narrowband, wideband and ultra-wideband are the only modes.
  if (sample_rate <= 0 || channels <= 0 || mode < 0 || mode > 2) {
    return unexpected(Error::bad_data(FileType::Speex, "Invalid identification header"));
  }
  return {};
}

constexpr OggCodec kVorbis{FileType::Vorbis, check_vorbis_identification,
                           std::string_view("\x03vorbis", 7), CommentTail::FramingBit,
                           std::string_view("\x05vorbis", 7)};
constexpr OggCodec kOpus{FileType::Opus, check_opus_head, "OpusTags", CommentTail::OpusExtra, ""};
constexpr OggCodec kSpeex{FileType::Speex, check_speex_header, "", CommentTail::Padding, ""};

}  // namespace

const OggCodec& ogg_vorbis_codec() noexcept {
  return kVorbis;
}
const OggCodec& opus_codec() noexcept {
  return kOpus;
}
const OggCodec& speex_codec() noexcept {
  return kSpeex;
}

}  // namespace tagsmith::engine
