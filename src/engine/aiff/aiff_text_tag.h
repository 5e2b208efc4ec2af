// The text chunks of an AIFF file (NAME, AUTH, "(c) ", ANNO), taken together
// as one tag. Read and kept beside the primary tag, never used for the fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/native_tag.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

class AiffTextTag final : public NativeTag {
 public:
  struct Chunk {
    ChunkId id{};
    std::vector<uint8_t> stored;  // the chunk payload, pad byte excluded
    // The stored text up to its first NUL, as UTF-8.
    std::string text() const;
  };

  // Appends a text chunk; several ANNO chunks (and repeats of the others) are
  // kept in file order.
  void add(ChunkId id, std::vector<uint8_t> stored);

  TagFormat format() const noexcept override { return TagFormat::AiffText; }
  GenericTag to_generic() const override;

  const std::vector<Chunk>& chunks() const noexcept { return chunks_; }

 private:
  std::vector<Chunk> chunks_;
};

}  // namespace tagsmith::engine
