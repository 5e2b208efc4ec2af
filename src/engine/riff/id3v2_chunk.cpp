/*
 * Loads a whole chunk payload into memory, parses it as an ID3v2 tag and hands the tag to the
 * result.
 */
#include "engine/riff/id3v2_chunk.h"

#include "engine/id3v2/id3v2_tag.h"

namespace tagsmith::engine {

Result<void> read_id3v2_chunk(ByteStream& stream, const IffChunk& chunk, const ReadOptions& options,
                              ReadResult& result) {
  auto payload = read_chunk_payload(stream, chunk);
  if (!payload) return unexpected(std::move(payload).error());
  auto tag = parse_id3v2_tag(*payload, options);
  if (!tag) return unexpected(std::move(tag).error());
  // Appended without looking for an existing tag of the same format.
  result.tags.push_back(std::move(*tag));
  return {};
}

}  // namespace tagsmith::engine
