/*
 * Walks the packets of a Musepack SV8 stream and decodes its stream header. Both walks rest on one
 * bounds-checked packet header reader and step from packet to packet by the stored sizes, seeking
 * afresh each time, so payloads other than the stream header are passed over unread. The first
 * walk stops at the audio and hands back its position. The second starts from that position and
 * checks that the packets fill the range exactly up to a given end.
 */
#include "engine/musepack/musepack_sv8.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr std::array<uint32_t, 4> kSampleRates{44100, 48000, 37800, 32000};
// Nine groups of 7 bits make 63, so a decoded size always fits a uint64_t without losing high
// bits.
constexpr size_t kMaxSizeBytes = 9;
constexpr size_t kMaxPacketHeader = 2 + kMaxSizeBytes;
// Packets before the audio are a handful (SH, RG, EI, SO); far more is damage.
constexpr int kMaxPacketsBeforeAudio = 1024;
// The stream header is a few bytes; a larger one is not read.
constexpr uint64_t kMaxStreamHeaderPayload = 4096;
constexpr uint8_t kMaxChannels = 2;
// Far more packets than hours of audio hold (one packet holds at least one
// frame of 1152 samples): a walk that finds more is on damage.
constexpr uint64_t kMaxPacketsInAStream = uint64_t{1} << 22;

// The save check in musepack_file.cpp rewords errors of this kind into a refusal to save and
// passes others, such as failed reads, through unchanged.
Error damaged(std::string_view what) {
  return Error::bad_data(FileType::Mpc, what);
}

// A size field: 7 bits a byte, most significant first, at most 9 bytes.
std::optional<uint64_t> read_size_field(ByteReader& reader) noexcept {
  uint64_t value = 0;
  for (size_t i = 0; i < kMaxSizeBytes; ++i) {
    if (!reader.has(1)) return std::nullopt;
    const uint8_t byte = reader.u8();
    // The bytes 0x81 0x00 give 1, then (1 << 7) | 0 = 128.
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value;
  }
  // The ninth byte still had its high bit set, so the field has no valid end.
  return std::nullopt;
}

bool is_key_letter(char c) noexcept {
  return c >= 'A' && c <= 'Z';
}

struct PacketHeader {
  std::array<char, 2> letters{};
  uint64_t size = 0;         // the whole packet
  uint64_t header_size = 0;  // key and size field

  std::string_view key() const noexcept { return {letters.data(), letters.size()}; }
};

// The key and size of the packet at `position`, checked: two capital
// letters, a size field that ends within the data and a size that holds the
// packet's own header. Nothing of a packet lies past `data_size`, the end of
// the stream's data, trailing tags or not.
Result<PacketHeader> read_packet_header(ByteStream& stream, uint64_t position, uint64_t data_size) {
  std::array<uint8_t, kMaxPacketHeader> head_bytes{};
  if (auto moved = stream.seek(position); !moved) return unexpected(std::move(moved).error());
  // The read stops at the end of the data, so bytes of a following tag are never taken for a key
  // or size. With 5 bytes left, 5 are read instead of 11; at or past the end, none.
  const size_t wanted = static_cast<size_t>(
      std::min<uint64_t>(head_bytes.size(), data_size > position ? data_size - position : 0));
  auto got = read_up_to(stream, std::span<uint8_t>(head_bytes.data(), wanted));
  if (!got) return unexpected(std::move(got).error());
  ByteReader head(std::span<const uint8_t>(head_bytes.data(), *got));
  PacketHeader packet;
  const auto key = head.chars(2);
  const auto size = read_size_field(head);
  // Both tests are needed: a size field that runs out of bytes returns nullopt without reading
  // past the end, so the reader's overrun flag alone would miss it.
  if (head.overrun() || !size) return unexpected(damaged("truncated packet header"));
  if (!is_key_letter(key[0]) || !is_key_letter(key[1])) {
    return unexpected(damaged("invalid packet key"));
  }
  packet.letters = {key[0], key[1]};
  packet.size = *size;
  packet.header_size = head.position();
  // This also guarantees progress: a size of 0 would otherwise keep a walk at the same position.
  if (packet.size < packet.header_size)
    return unexpected(damaged("packet smaller than its header"));
  return packet;
}

}  // namespace

Result<Sv8StreamHeader> parse_sv8_stream_header(std::span<const uint8_t> payload,
                                                ParsingMode mode) {
  ByteReader reader(payload);
  const uint32_t stored_crc = reader.u32be();
  if (reader.overrun()) return unexpected(damaged("truncated stream header"));
  const auto covered = reader.peek_rest();
  // The CRC covers everything after its own four bytes, including bytes beyond the fields parsed
  // below.
  const auto crc =
      static_cast<uint32_t>(crc32(0L, covered.data(), static_cast<uInt>(covered.size())));
  if (mode != ParsingMode::Relaxed && crc != stored_crc) {
    return unexpected(damaged("stream header CRC mismatch"));
  }
  Sv8StreamHeader header;
  header.stream_version = reader.u8();
  const auto sample_count = read_size_field(reader);
  const auto silence = read_size_field(reader);
  const uint8_t rate_and_bands = reader.u8();
  const uint8_t channels_and_frames = reader.u8();
  if (reader.overrun() || !sample_count || !silence) {
    return unexpected(damaged("truncated stream header"));
  }
  if (header.stream_version != 8) return unexpected(damaged("not a stream version 8"));
  header.sample_count = *sample_count;
  header.beginning_silence = *silence;
  // The top three bits can hold 0 to 7, but only four rates exist. For 0x3D the index is 1 (48000)
  // and the low five bits give 29 + 1 = 30 bands.
  const uint8_t rate_index = rate_and_bands >> 5;
  if (rate_index >= kSampleRates.size()) return unexpected(damaged("invalid sample rate index"));
  header.sample_rate = kSampleRates[rate_index];
  header.max_used_bands = static_cast<uint8_t>((rate_and_bands & 0x1F) + 1);
  // Stored as the count less one: 0x1B means 2 channels, mid/side on, and 3 for the block size,
  // that is 4^3 = 64 frames.
  header.channels = static_cast<uint8_t>((channels_and_frames >> 4) + 1);
  if (header.channels > kMaxChannels) return unexpected(damaged("invalid channel count"));
  header.mid_side = (channels_and_frames & 0x08) != 0;
  header.block_frames_log4 = channels_and_frames & 0x07;
  return header;
}

Result<Sv8Stream> read_sv8_stream(ByteStream& stream, uint64_t start, uint64_t data_size,
                                  ParsingMode mode) {
  std::optional<Sv8StreamHeader> stream_header;
  uint64_t position = start + 4;  // "MPCK"
  for (int packets = 0; packets < kMaxPacketsBeforeAudio; ++packets) {
    auto header = read_packet_header(stream, position, data_size);
    if (!header) return unexpected(std::move(header).error());
    const PacketHeader& packet = *header;

    // Tested before the size check, so a damaged size in the first audio packet does not fail
    // reading; the walk before a save finds it.
    if (packet.key() == "AP" || packet.key() == "SE") {
      if (!stream_header) return unexpected(damaged("no stream header before the audio"));
      return Sv8Stream{*stream_header, position};
    }
    // Subtracting cannot wrap, since a header was just read at `position`, while adding a huge
    // size to `position` could.
    if (packet.size > data_size - position) return unexpected(damaged("packet past the end"));
    // The first stream header counts; a later one is skipped by its size like any other packet.
    if (packet.key() == "SH" && !stream_header) {
      const uint64_t payload_size = packet.size - packet.header_size;
      if (payload_size > kMaxStreamHeaderPayload) {
        return unexpected(damaged("oversized stream header"));
      }
      if (auto moved = stream.seek(position + packet.header_size); !moved) {
        return unexpected(std::move(moved).error());
      }
      auto payload = read_vector(stream, payload_size);
      if (!payload) return unexpected(std::move(payload).error());
      auto parsed = parse_sv8_stream_header(*payload, mode);
      if (!parsed) return unexpected(std::move(parsed).error());
      stream_header = *parsed;
    }
    position += packet.size;
  }
  return unexpected(damaged("too many packets before the audio"));
}

Result<void> check_sv8_packets_end_at(ByteStream& stream, uint64_t audio_start,
                                      uint64_t audio_end) {
  uint64_t position = audio_start;
  // Kept outside the loop so that the last packet's key can be tested afterwards. For an empty
  // range it stays two zero characters, which fails that test.
  PacketHeader packet;
  for (uint64_t packets = 0; position < audio_end; ++packets) {
    if (packets == kMaxPacketsInAStream) return unexpected(damaged("too many packets"));
    auto header = read_packet_header(stream, position, audio_end);
    if (!header) return unexpected(std::move(header).error());
    packet = *header;
    if (packet.size > audio_end - position) {
      return unexpected(damaged("a packet runs into the trailing tags"));
    }
    position += packet.size;
  }
  // The loop never steps beyond `audio_end`, so the positions differ only when the walk started
  // past it.
  if (position != audio_end || packet.key() != "SE") {
    return unexpected(damaged("the audio does not end with a stream-end packet"));
  }
  return {};
}

}  // namespace tagsmith::engine
