// Where the parts of a FLAC file sit, as its reader found them, and how a
// save rewrites them.
//
// A save rewrites only the metadata blocks; the audio frames are never
// touched. The leading ID3v2 tags keep their bytes, or all go when the first,
// the one read, holds no frames. The new blocks are:
// STREAMINFO, first and as stored; then the other blocks in their old order,
// each copied as stored, except that the tag's VORBIS_COMMENT block is
// rendered from the tag (vendor string kept) and, when the tag's pictures
// were edited, the PICTURE blocks that were read into the tag are dropped and
// the tag's pictures follow its comment block as new PICTURE blocks. Picture
// blocks that did not parse, further comment blocks, SEEKTABLE, CUESHEET,
// APPLICATION and reserved blocks stay as stored; PADDING blocks are dropped
// and one PADDING block ends the metadata:
// - when the new blocks fit the old metadata (padding included) with room
//   for a padding header, that padding fills the rest, so the audio stays
//   where it is and only the metadata is written;
// - otherwise the padding is WriteOptions::preferred_padding (1024) bytes and
//   the audio moves.
// A file without a comment block gets one right after STREAMINFO when the
// tag has fields. An emptied tag (a clear) is written as a VORBIS_COMMENT
// block holding only the file's vendor string when the file had a comment
// block, and as none when it had none: a FLAC file as its encoder made it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container_layout.h"
#include "engine/flac/flac_metadata.h"
#include "engine/io/byte_range.h"

namespace tagsmith::engine {

// A block body's length field has 24 bits.
inline constexpr uint32_t kMaxFlacBlockLength = (uint32_t{1} << 24) - 1;

class FlacLayout final : public ContainerLayout {
 public:
  FlacLayout(ByteRange leading_id3v2, uint64_t marker_offset, std::vector<FlacBlock> blocks,
             uint64_t audio_offset, uint64_t source_size)
      : leading_id3v2_(leading_id3v2),
        marker_offset_(marker_offset),
        blocks_(std::move(blocks)),
        audio_offset_(audio_offset),
        source_size_(source_size) {}

  // Every leading ID3v2 tag, up to "fLaC" (empty without one): kept byte
  // for byte by a save, or removed when the first tag, the one read, is
  // empty. The tags repeated behind it, which reading skips by the size in
  // their headers whatever their version or flags, go with it, as they do in
  // every type: kept, one would come first and be taken for the file's tag,
  // or fail every read when the ID3v2 reader refuses its header.
  ByteRange leading_id3v2() const noexcept { return leading_id3v2_; }
  uint64_t marker_offset() const noexcept { return marker_offset_; }
  // Every block in file order, STREAMINFO first.
  const std::vector<FlacBlock>& blocks() const noexcept { return blocks_; }
  // The first byte after the last block: where the audio frames start.
  uint64_t audio_offset() const noexcept { return audio_offset_; }

  uint64_t source_size() const noexcept override { return source_size_; }
  // The "fLaC" marker must still stand where it was read.
  Result<void> check_source(ByteStream& source, FileType file_type) const override;
  // The splices described above. Fails with too much data when a comment or
  // picture block would pass 16 MiB - 1 bytes or the blocks would be more
  // than the reader accepts.
  Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const override;

 private:
  ByteRange leading_id3v2_;
  uint64_t marker_offset_;
  std::vector<FlacBlock> blocks_;
  uint64_t audio_offset_;
  uint64_t source_size_;
};

}  // namespace tagsmith::engine
