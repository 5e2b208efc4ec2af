/*
 * Collects the tags at both ends of a WavPack file. The end of the leading ID3v2 data fixes where
 * the first block must start, and the end of that block is the lower bound for finding the
 * trailing APE and ID3v1 tags.
 */
#include "engine/wavpack/wavpack_file.h"

#include "engine/framed/framed_layout.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/trailing/trailing_tags.h"
#include "engine/wavpack/wavpack_block.h"

namespace tagsmith::engine {

Result<ReadResult> read_wavpack_file(ByteStream& stream, const ReadOptions& options) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  // WavPack's own tools pass over an ID3v2 tag that another tagger put
  // before the first block.
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());
  // Checked even when tags are not wanted, so a stream without a valid block fails. After 100
  // leading bytes, a block size of 1000 ends the block at 100 + 8 + 1000 = 1108.
  auto first_block = read_wavpack_block_header(stream, leading->end, *size);
  if (!first_block) return unexpected(std::move(first_block).error());

  ReadResult result;
  result.file_type = FileType::WavPack;
  if (leading->tag) result.tags.push_back(std::move(leading->tag));
  // No layout is built on this path.
  if (!options.read_tags) return result;
  // A tag cannot begin inside the first block.
  auto trailing = read_trailing_tags(stream, first_block->end_offset(leading->end), options);
  if (!trailing) return unexpected(std::move(trailing).error());
  if (trailing->ape) result.tags.push_back(std::move(trailing->ape));
  if (trailing->id3v1) result.tags.push_back(std::move(trailing->id3v1));
  result.layout = std::make_unique<FramedLayout>(
      FileType::WavPack, framed_ranges(ByteRange{0, leading->end}, *trailing));
  return result;
}

}  // namespace tagsmith::engine
