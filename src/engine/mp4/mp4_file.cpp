/*
 * Reads the MP4 structure and splits it into a ReadResult: the ilst, if there is one, becomes the
 * only tag, and the layout goes along for planning saves.
 */
#include "engine/mp4/mp4_file.h"

#include "engine/mp4/mp4_layout.h"
#include "engine/mp4/mp4_structure.h"

namespace tagsmith::engine {

Result<ReadResult> read_mp4_file(ByteStream& stream, const ReadOptions& options) {
  auto structure = mp4::read_mp4_structure(stream, options);
  if (!structure) return unexpected(std::move(structure).error());
  ReadResult result;
  result.file_type = FileType::Mp4;
  if (structure->ilst) result.tags.push_back(std::move(structure->ilst));
  result.layout = std::make_unique<Mp4Layout>(std::move(structure->layout));
  return result;
}

}  // namespace tagsmith::engine
