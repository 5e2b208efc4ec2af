// Vorbis comments: the primary tag of FLAC, Ogg Vorbis, Opus and Speex.
//
// The model keeps what was stored: the vendor string, every field in order
// with its name and value as stored, and the pictures. A picture field that
// decodes (METADATA_BLOCK_PICTURE, or legacy COVERART) holds the decoded
// picture instead of its base64 text, which a writer encodes again; one that
// does not decode keeps its text and is left out of the generic view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/native_tag.h"
#include "engine/vorbis/flac_picture.h"

namespace tagsmith::engine {

struct CommentField {
  std::string name;   // as stored, in its stored case
  std::string value;  // as stored; empty when `picture` holds the decoded value
  std::optional<FlacPicture> picture;
  bool operator==(const CommentField&) const = default;
};

class VorbisComments final : public NativeTag {
 public:
  VorbisComments() = default;
  VorbisComments(std::string vendor, std::vector<CommentField> fields)
      : vendor_(std::move(vendor)), fields_(std::move(fields)) {}

  TagFormat format() const noexcept override { return TagFormat::VorbisComments; }
  // Text fields become items through the key table, in field order; the
  // pictures of the fields come in field order, then the block pictures.
  GenericTag to_generic() const override;
  GenericTag into_generic() && override;

  const std::string& vendor() const noexcept { return vendor_; }
  const std::vector<CommentField>& fields() const noexcept { return fields_; }

  // Pictures the container stores beside the comment structure (the PICTURE
  // blocks of a FLAC file), in file order.
  const std::vector<FlacPicture>& block_pictures() const noexcept { return block_pictures_; }
  void add_block_picture(FlacPicture picture) { block_pictures_.push_back(std::move(picture)); }

  // Bytes that follow the comment structure in the same packet (the Vorbis
  // framing bit, Opus extra data or padding), kept to be written back.
  const std::vector<uint8_t>& trailing_bytes() const noexcept { return trailing_bytes_; }
  void set_trailing_bytes(std::vector<uint8_t> bytes) { trailing_bytes_ = std::move(bytes); }

 private:
  std::string vendor_;
  std::vector<CommentField> fields_;
  std::vector<FlacPicture> block_pictures_;
  std::vector<uint8_t> trailing_bytes_;
};

}  // namespace tagsmith::engine
