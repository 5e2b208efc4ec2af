/*
 * Reads from front to back: the leading ID3v2 tags, the header right behind them, then the tags
 * after the audio. Each step needs the one before, as the header is looked for where the leading
 * tags end, and the trailing tags are read with the audio start it yields. Any failure ends the
 * whole read, with no partial result.
 */
#include "engine/mac/mac_file.h"

#include "engine/framed/framed_layout.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/stream_read.h"
#include "engine/mac/mac_header.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

Result<ReadResult> read_monkeys_audio_file(ByteStream& stream, const ReadOptions& options) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());
  auto header = read_mac_header(stream, leading->end, *size);
  if (!header) return unexpected(std::move(header).error());

  ReadResult result;
  result.file_type = FileType::Ape;
  if (leading->tag) result.tags.push_back(std::move(leading->tag));
  // Without tags the result carries the file type alone and no layout.
  if (!options.read_tags) return result;
  auto trailing = read_trailing_tags(stream, header->audio_start, options);
  if (!trailing) return unexpected(std::move(trailing).error());
  // The header must be sound without the tags' bytes too, or the file
  // would stop reading once a save shrinks them.
  if (auto checked = read_mac_header(stream, leading->end, trailing->audio_end); !checked) {
    return unexpected(std::move(checked).error());
  }
  // Tags are listed in a fixed order: leading ID3v2, APE, ID3v1.
  if (trailing->ape) result.tags.push_back(std::move(trailing->ape));
  if (trailing->id3v1) result.tags.push_back(std::move(trailing->id3v1));
  result.layout = std::make_unique<FramedLayout>(
      FileType::Ape, framed_ranges(ByteRange{0, leading->end}, *trailing));
  return result;
}

}  // namespace tagsmith::engine
