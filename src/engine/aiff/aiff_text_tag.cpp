/*
 * Keeps text chunks as raw bytes in the order they were added, and decodes them only when a
 * generic view is asked for.
 */
#include "engine/aiff/aiff_text_tag.h"

#include "engine/aiff/aiff_text_keys.h"
#include "engine/riff/chunk_text.h"

namespace tagsmith::engine {

std::string AiffTextTag::Chunk::text() const {
  return chunk_text(stored);
}

void AiffTextTag::add(ChunkId id, std::vector<uint8_t> stored) {
  chunks_.push_back(Chunk{id, std::move(stored)});
}

GenericTag AiffTextTag::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::AiffText;
  const KeyTable& keys = aiff_text_keys();
  for (const Chunk& chunk : chunks_) {
    const std::string_view id = chunk_id_text(chunk.id);
    // An id without a mapping, such as "(c) ", keeps its text under the id itself.
    if (auto key = keys.key_for(id)) {
      tag.items.push_back(text_item(*key, chunk.text()));
    } else {
      tag.items.push_back(unknown_text_item(std::string(id), chunk.text()));
    }
  }
  return tag;
}

}  // namespace tagsmith::engine
