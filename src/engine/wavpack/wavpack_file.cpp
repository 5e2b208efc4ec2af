/*
 * Checks the first WavPack block, then collects the APE and ID3v1 tags found after it and records
 * the layout of the file. The block comes first because its end is the lower bound of the tag
 * search.
 */
#include "engine/wavpack/wavpack_file.h"

#include "engine/framed/framed_layout.h"
#include "engine/trailing/trailing_tags.h"
#include "engine/wavpack/wavpack_block.h"

namespace tagsmith::engine {

Result<ReadResult> read_wavpack_file(ByteStream& stream, const ReadOptions& options) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  auto first_block = read_wavpack_block_header(stream, 0, *size);
  if (!first_block) return unexpected(std::move(first_block).error());

  ReadResult result;
  result.file_type = FileType::WavPack;
  // The block header has been checked by now, so a damaged start fails even when no tags are
  // wanted. This early result carries no tags and no layout.
  if (!options.read_tags) return result;
  // A tag cannot begin inside the first block.
  auto trailing = read_trailing_tags(stream, first_block->end_offset(0), options);
  if (!trailing) return unexpected(std::move(trailing).error());
  if (trailing->ape) result.tags.push_back(std::move(trailing->ape));
  if (trailing->id3v1) result.tags.push_back(std::move(trailing->id3v1));
  // WavPack files start with their first block: no leading tags.
  result.layout =
      std::make_unique<FramedLayout>(FileType::WavPack, framed_ranges(ByteRange{}, *trailing));
  return result;
}

}  // namespace tagsmith::engine
