// ID3v1 and ID3v1.1: the fixed 128-byte tag at the very end of MPEG and AAC
// data. Read and kept beside the primary tag, never used for the fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/native_tag.h"

namespace tagsmith::engine {

class Id3v1Tag final : public NativeTag {
 public:
  static constexpr size_t kSize = 128;

  // Parses the 128 bytes of a tag that starts with "TAG"; nullptr otherwise.
  static std::unique_ptr<Id3v1Tag> parse(std::span<const uint8_t> bytes);

  TagFormat format() const noexcept override { return TagFormat::Id3v1; }
  GenericTag to_generic() const override;

  // The stored bytes, kept as read so that a save writes them back unchanged.
  const std::array<uint8_t, kSize>& raw() const noexcept { return raw_; }
  // ID3v1.1 stores a track number in the last byte of the comment field.
  std::optional<uint8_t> track() const noexcept;
  uint8_t genre_code() const noexcept { return raw_[127]; }

 private:
  std::array<uint8_t, kSize> raw_{};
};

}  // namespace tagsmith::engine
