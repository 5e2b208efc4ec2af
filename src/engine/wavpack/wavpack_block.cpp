/*
 * Reads the 32 header bytes at a given offset into a local buffer, decodes them in stored order
 * and only then checks the values. Stream errors are passed on unchanged, while content that fails
 * a check becomes a WavPack bad-data error.
 */
#include "engine/wavpack/wavpack_block.h"

#include <array>
#include <string_view>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr uint16_t kMinVersion = 0x402;
constexpr uint16_t kMaxVersion = 0x410;

Error damaged(std::string_view what) {
  return Error::bad_data(FileType::WavPack, what);
}

}  // namespace

Result<WavPackBlockHeader> read_wavpack_block_header(ByteStream& stream, uint64_t start,
                                                     uint64_t data_size) {
  std::array<uint8_t, WavPackBlockHeader::kSize> bytes{};
  if (auto moved = stream.seek(start); !moved) return unexpected(std::move(moved).error());
  auto got = read_up_to(stream, bytes);
  if (!got) return unexpected(std::move(got).error());
  if (*got != bytes.size()) return unexpected(damaged("truncated block header"));

  ByteReader reader(bytes);
  if (reader.chars(4) != "wvpk") return unexpected(damaged("missing \"wvpk\" signature"));
  WavPackBlockHeader header;
  // Each read moves the reader on, so these lines must keep the order of the stored fields.
  header.block_size = reader.u32le();
  header.version = reader.u16le();
  header.block_index_high = reader.u8();
  header.total_samples_high = reader.u8();
  header.total_samples = reader.u32le();
  header.block_index = reader.u32le();
  header.block_samples = reader.u32le();
  header.flags = reader.u32le();
  header.crc = reader.u32le();
  if (header.version < kMinVersion || header.version > kMaxVersion) {
    return unexpected(damaged("unknown stream version"));
  }
  // block_size leaves out the block's first 8 bytes, so a block of nothing but its header has 32 -
  // 8 = 24, the smallest value accepted.
  if (header.block_size < WavPackBlockHeader::kSize - 8) {
    return unexpected(damaged("block smaller than its header"));
  }
  // With start 0 and block_size 100 the block ends at 108, so data of 108 bytes passes and 107
  // fails.
  if (header.end_offset(start) > data_size) return unexpected(damaged("block past the end"));
  return header;
}

}  // namespace tagsmith::engine
