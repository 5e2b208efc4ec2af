// The metadata of a FLAC file: an optional leading ID3v2 tag, "fLaC", and
// the chain of metadata blocks up to the first audio frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {

enum class FlacBlockType : uint8_t {
  StreamInfo = 0,
  Padding = 1,
  Application = 2,
  SeekTable = 3,
  VorbisComment = 4,
  CueSheet = 5,
  Picture = 6,
  Forbidden = 127,  // never valid: it would look like a frame sync code
};

// What a block is to the tag.
enum class FlacBlockRole : uint8_t {
  Other,    // not part of the tag: copied as stored
  Comment,  // the first VORBIS_COMMENT block: the tag's fields
  Picture,  // a PICTURE block read into the tag (one that parsed)
};

// Where one metadata block sits. Blocks the reader does not interpret
// (APPLICATION, SEEKTABLE, CUESHEET, PADDING, reserved types, further comment
// blocks, picture blocks that do not parse) are known by their place, so a
// writer can copy them from the source.
struct FlacBlock {
  uint8_t type = 0;
  bool last = false;
  uint64_t offset = 0;  // of the 4-byte block header
  uint32_t length = 0;  // of the block body
  FlacBlockRole role = FlacBlockRole::Other;

  uint64_t end() const noexcept { return offset + 4 + length; }
};

inline constexpr size_t kStreamInfoLength = 34;
// Far more blocks than any encoder writes; more are refused.
inline constexpr size_t kMaxFlacBlocks = 65536;

struct FlacMetadata {
  std::unique_ptr<NativeTag> id3v2;  // a leading ID3v2 tag, when there is one
  uint64_t id3v2_offset = 0;         // where the leading ID3v2 tags start
  uint64_t marker_offset = 0;        // where "fLaC" is, right behind them
  std::array<uint8_t, kStreamInfoLength> stream_info{};
  std::vector<FlacBlock> blocks;  // every block in file order, STREAMINFO first
  uint64_t audio_offset = 0;      // the first byte after the last block
  // The first VORBIS_COMMENT block, holding the PICTURE blocks too; null when
  // the file has neither (or tags are not read).
  std::unique_ptr<VorbisComments> comments;
};

// Reads from the start of the stream up to the first audio frame, which it
// does not read. Fails when "fLaC" is missing, when STREAMINFO (34 bytes) is
// not the first block, when a block passes the end of the data or has the
// forbidden type, and when the comment block is damaged. A PICTURE block that
// does not parse is skipped (an error in strict mode), and so is a leading
// ID3v2 tag that cannot be read, by the size in its header.
Result<FlacMetadata> read_flac_metadata(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
