#include "engine/riff/id3v2_chunk.h"

#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

namespace {

// The payload as read_chunk_payload reads it (and failing as it does), but
// read straight into memory the tag keeps: its pictures are not copied again.
Result<SharedBytes> read_shared_payload(ByteStream& stream, const IffChunk& chunk) {
  if (auto moved = stream.seek(chunk.payload_offset()); !moved) {
    return unexpected(std::move(moved).error());
  }
  return stream.read_shared(chunk.size);
}

}  // namespace

Result<void> read_id3v2_chunk(ByteStream& stream, const IffChunk& chunk, const ReadOptions& options,
                              ReadResult& result) {
  auto payload = read_shared_payload(stream, chunk);
  if (!payload) return unexpected(std::move(payload).error());
  auto tag = parse_shared_id3v2_tag(*payload, options);
  if (!tag) return unexpected(std::move(tag).error());
  result.tags.push_back(std::move(*tag));
  return {};
}

}  // namespace tagsmith::engine
