/*
 * Reads the fixed-size header in one go, then decodes and checks its fields in stored order. The
 * frame count is judged against data_size, not the stream's own size, so a caller can pass a
 * smaller value to leave trailing tags out.
 */
#include "engine/musepack/musepack_sv7.h"

#include <array>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr std::array<uint32_t, 4> kSampleRates{44100, 48000, 37800, 32000};

Error damaged(std::string_view what) {
  return Error::bad_data(FileType::Mpc, what);
}

}  // namespace

Result<Sv7Header> read_sv7_header(ByteStream& stream, uint64_t start, uint64_t data_size) {
  std::array<uint8_t, Sv7Header::kSize> bytes{};
  if (auto moved = stream.seek(start); !moved) return unexpected(std::move(moved).error());
  auto got = read_up_to(stream, bytes);
  if (!got) return unexpected(std::move(got).error());
  if (*got != bytes.size()) return unexpected(damaged("truncated SV7 header"));

  ByteReader reader(bytes);
  if (reader.chars(3) != "MP+") return unexpected(damaged("missing \"MP+\" signature"));
  Sv7Header header;
  header.stream_version = reader.u8();
  // The high four bits are ignored, so 0x07 and 0x17 both pass.
  if ((header.stream_version & 0x0F) != 7) return unexpected(damaged("not a stream version 7"));
  header.frame_count = reader.u32le();
  const uint32_t flags = reader.u32le();
  // The mask keeps the index inside the table: flags of 0x00020000 give index 2, which is 37800.
  header.sample_rate = kSampleRates[(flags >> 16) & 0x3];
  header.max_band = static_cast<uint8_t>((flags >> 24) & 0x3F);
  // Each frame holds at least its 20-bit length, so the frames cannot
  // outnumber the bytes behind the header.
  const uint64_t behind = data_size - (start + Sv7Header::kSize);
  // With 1000 bytes behind the header, 1000 frames pass and 1001 fail.
  if (header.frame_count == 0 || header.frame_count > behind) {
    return unexpected(damaged("invalid frame count"));
  }
  // Six bits can hold up to 63, so 32 to 63 are refused here.
  if (header.max_band > 31) return unexpected(damaged("invalid maximum band"));
  return header;
}

}  // namespace tagsmith::engine
