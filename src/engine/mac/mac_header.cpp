/*
 * Reads the signature and version, then picks one of two layouts that fill the same MacHeader.
 * Both work out where the audio starts by adding up the parts before it, and both end in the same
 * range checks, so a header is returned only after passing them. Positions and `data_size` all
 * count from the start of the stream, not from `start`.
 */
#include "engine/mac/mac_header.h"

#include <array>
#include <string_view>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr uint16_t kFirstDescriptorVersion = 3980;
constexpr uint32_t kDescriptorSize = 52;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kOldHeaderSize = 32;

// Upper limits are inclusive; zero is refused for these four fields as well.
constexpr uint32_t kMaxChannels = 32;
constexpr uint32_t kMaxSampleRate = 1'536'000;
constexpr uint32_t kMaxBitsPerSample = 32;
constexpr uint32_t kMaxBlocksPerFrame = 1u << 24;

// Format flags of the old header.
constexpr uint16_t kEightBitFlag = 1u << 0;
constexpr uint16_t kPeakLevelFlag = 1u << 2;
constexpr uint16_t kTwentyFourBitFlag = 1u << 3;
constexpr uint16_t kSeekElementsFlag = 1u << 4;
constexpr uint16_t kCreateWavHeaderFlag = 1u << 5;
constexpr uint16_t kExtraHighCompression = 4000;

Error damaged(std::string_view what) {
  return Error::bad_data(FileType::Ape, what);
}

// Reads N bytes at an absolute offset and leaves the position behind them.
template <size_t N>
Result<std::array<uint8_t, N>> read_block(ByteStream& stream, uint64_t offset) {
  std::array<uint8_t, N> block{};
  if (auto moved = stream.seek(offset); !moved) return unexpected(std::move(moved).error());
  if (auto read = read_exact(stream, block); !read) {
    // Running out of bytes means a damaged file here, so it becomes a format error; other I/O
    // errors keep their own kind.
    if (read.error().kind() == ErrorKind::Io && read.error().text() == kUnexpectedEof) {
      return unexpected(damaged("truncated header"));
    }
    return unexpected(std::move(read).error());
  }
  return block;
}

Result<MacHeader> checked(MacHeader header, uint64_t data_size) {
  if (header.channels == 0 || header.channels > kMaxChannels) {
    return unexpected(damaged("invalid channel count"));
  }
  if (header.sample_rate == 0 || header.sample_rate > kMaxSampleRate) {
    return unexpected(damaged("invalid sample rate"));
  }
  if (header.bits_per_sample == 0 || header.bits_per_sample > kMaxBitsPerSample) {
    return unexpected(damaged("invalid bits per sample"));
  }
  if (header.blocks_per_frame == 0 || header.blocks_per_frame > kMaxBlocksPerFrame) {
    return unexpected(damaged("invalid blocks per frame"));
  }
  // Must come before the frame check, whose subtraction would wrap if the audio started past the
  // end.
  if (header.audio_start > data_size) return unexpected(damaged("header sizes exceed the data"));
  // Every frame takes at least one byte of the audio behind the header (not
  // of the bytes before it, which a leading tag may add or take away).
  if (header.total_frames > data_size - header.audio_start) {
    return unexpected(damaged("invalid total frames"));
  }
  // A full last frame is allowed, and with no frames the field has no meaning and is not tested.
  if (header.total_frames > 0 && header.final_frame_blocks > header.blocks_per_frame) {
    return unexpected(damaged("final frame larger than a frame"));
  }
  return header;
}

// Reads again from `start`, signature included. The descriptor gives the sizes, and the header is
// found through them rather than at a fixed place.
Result<MacHeader> read_descriptor_layout(ByteStream& stream, uint64_t start, uint64_t data_size,
                                         uint16_t version) {
  auto descriptor_bytes = read_block<kDescriptorSize>(stream, start);
  if (!descriptor_bytes) return unexpected(std::move(descriptor_bytes).error());
  ByteReader descriptor(*descriptor_bytes);
  descriptor.skip(8);  // "MAC ", version, padding
  const uint32_t descriptor_size = descriptor.u32le();
  const uint32_t header_size = descriptor.u32le();
  const uint32_t seek_table_size = descriptor.u32le();
  const uint32_t wav_header_size = descriptor.u32le();
  // Larger sizes are accepted: the extra bytes are not read but still count towards the positions
  // below.
  if (descriptor_size < kDescriptorSize || header_size < kHeaderSize) {
    return unexpected(damaged("descriptor or header too small"));
  }
  const uint64_t header_start = start + descriptor_size;
  // Covers the two headers alone; the seek table and WAV header sizes are tested through
  // audio_start in checked().
  if (header_start + header_size > data_size) {
    return unexpected(damaged("header sizes exceed the data"));
  }
  auto header_bytes = read_block<kHeaderSize>(stream, header_start);
  if (!header_bytes) return unexpected(std::move(header_bytes).error());
  ByteReader fields(*header_bytes);
  MacHeader header;
  header.version = version;
  header.compression_level = fields.u16le();
  header.format_flags = fields.u16le();
  header.blocks_per_frame = fields.u32le();
  header.final_frame_blocks = fields.u32le();
  header.total_frames = fields.u32le();
  header.bits_per_sample = fields.u16le();
  header.channels = fields.u16le();
  header.sample_rate = fields.u32le();
  // Added in 64 bits, so large sizes cannot wrap. With start 0 and sizes 52, 24, 400 and 44 the
  // audio starts at 520.
  header.audio_start =
      header_start + uint64_t{header_size} + uint64_t{seek_table_size} + uint64_t{wav_header_size};
  return checked(header, data_size);
}

// The old header does not store this number, so it follows from version and level. Version 3850
// gives 73728 at level 4000 but 9216 at level 2000; from 3950 on it is 294912.
uint32_t old_blocks_per_frame(uint16_t version, uint16_t compression_level) noexcept {
  if (version >= 3950) return 73728 * 4;
  if (version >= 3900 || (version >= 3800 && compression_level == kExtraHighCompression)) {
    return 73728;
  }
  return 9216;
}

// The 8-bit flag wins when both are set, and neither means 16 bits.
uint16_t old_bits_per_sample(uint16_t flags) noexcept {
  if (flags & kEightBitFlag) return 8;
  if (flags & kTwentyFourBitFlag) return 24;
  return 16;
}

// Fields that the newer header stores are derived here from version, level and flags. The audio
// start is found by walking over the optional parts, so the steps must keep their stored order.
Result<MacHeader> read_old_layout(ByteStream& stream, uint64_t start, uint64_t data_size,
                                  uint16_t version) {
  auto bytes = read_block<kOldHeaderSize>(stream, start);
  if (!bytes) return unexpected(std::move(bytes).error());
  ByteReader fields(*bytes);
  fields.skip(6);  // "MAC ", version
  MacHeader header;
  header.version = version;
  header.compression_level = fields.u16le();
  header.format_flags = fields.u16le();
  header.channels = fields.u16le();
  header.sample_rate = fields.u32le();
  const uint32_t wav_header_size = fields.u32le();
  fields.skip(4);  // bytes of WAV data after the audio
  header.total_frames = fields.u32le();
  header.final_frame_blocks = fields.u32le();
  header.blocks_per_frame = old_blocks_per_frame(version, header.compression_level);
  header.bits_per_sample = old_bits_per_sample(header.format_flags);

  // Optional fields follow in this order: peak level, seek element count,
  // the stored WAV header, the seek table (and, up to 3.80, a seek bit table).
  uint64_t position = start + kOldHeaderSize;
  if (header.format_flags & kPeakLevelFlag) position += 4;
  // One seek element per frame, unless the file stores its own count.
  uint64_t seek_elements = header.total_frames;
  if (header.format_flags & kSeekElementsFlag) {
    // The count sits behind the peak level, so `position` must already include those 4 bytes.
    auto count = read_block<4>(stream, position);
    if (!count) return unexpected(std::move(count).error());
    seek_elements = ByteReader(*count).u32le();
    position += 4;
  }
  // With the flag set no WAV header is stored, and its size field is ignored.
  if (!(header.format_flags & kCreateWavHeaderFlag)) position += wav_header_size;
  // Each element takes 4 bytes. With 100 frames, no peak level and no stored WAV header or count,
  // the audio starts 32 + 400 = 432 bytes after `start`.
  position += seek_elements * 4;
  // The bit table has one byte per element, which makes that 532 for version 3800 itself.
  if (version <= 3800) position += seek_elements;
  header.audio_start = position;
  return checked(header, data_size);
}

}  // namespace

Result<MacHeader> read_mac_header(ByteStream& stream, uint64_t start, uint64_t data_size) {
  auto signature = read_block<6>(stream, start);
  if (!signature) return unexpected(std::move(signature).error());
  ByteReader reader(*signature);
  if (reader.chars(4) != "MAC ") return unexpected(damaged("missing \"MAC \" signature"));
  const uint16_t version = reader.u16le();
  // Version 3980 itself already uses the descriptor.
  if (version >= kFirstDescriptorVersion) {
    return read_descriptor_layout(stream, start, data_size, version);
  }
  return read_old_layout(stream, start, data_size, version);
}

}  // namespace tagsmith::engine
