// RIFF INFO: the "LIST" chunk of type "INFO" in a WAV file, a list of
// subchunks (four-character id, little-endian size, text, pad byte). Read and
// kept beside the primary tag, never used for the fields.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

class RiffInfoTag final : public NativeTag {
 public:
  struct Field {
    ChunkId id{};
    std::vector<uint8_t> stored;  // the subchunk payload, pad byte excluded
    // The stored text up to its first NUL, as UTF-8.
    std::string text() const;
  };

  // Parses the payload of a LIST chunk after its "INFO" type. A subchunk
  // whose size runs past the list ends the list in the best-attempt and
  // relaxed modes (the subchunks before it are kept) and fails in strict mode.
  static Result<std::unique_ptr<RiffInfoTag>> parse(std::span<const uint8_t> list_payload,
                                                    const ReadOptions& options);

  TagFormat format() const noexcept override { return TagFormat::RiffInfo; }
  GenericTag to_generic() const override;

  const std::vector<Field>& fields() const noexcept { return fields_; }
  // The list payload exactly as read, so that a save writes it back unchanged.
  const std::vector<uint8_t>& raw() const noexcept { return raw_; }

 private:
  std::vector<Field> fields_;
  std::vector<uint8_t> raw_;
};

}  // namespace tagsmith::engine
