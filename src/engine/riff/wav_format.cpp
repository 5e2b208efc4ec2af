/*
 * Decodes the sixteen common bytes of a format payload as little-endian fields, read in stored
 * order.
 */
#include "engine/riff/wav_format.h"

#include "engine/io/byte_reader.h"

namespace tagsmith::engine {

std::optional<WavFormat> parse_wav_format(std::span<const uint8_t> payload) noexcept {
  if (payload.size() < WavFormat::kMinSize) return std::nullopt;
  ByteReader reader(payload);
  WavFormat format;
  format.format_tag = reader.u16le();
  format.channels = reader.u16le();
  format.sample_rate = reader.u32le();
  format.byte_rate = reader.u32le();
  format.block_align = reader.u16le();
  format.bits_per_sample = reader.u16le();
  // The other fields are passed on as stored, whatever their values.
  if (format.channels == 0 || format.sample_rate == 0) return std::nullopt;
  return format;
}

}  // namespace tagsmith::engine
