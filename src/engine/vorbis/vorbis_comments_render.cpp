// The comment structure of a Vorbis comment model (vorbis_comments.h).
#include <limits>

#include "engine/io/byte_writer.h"
#include "engine/text/ascii.h"
#include "engine/vorbis/base64.h"
#include "engine/vorbis/vorbis_comment_reader.h"
#include "engine/vorbis/vorbis_comments.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();

// The base64 text of a decoded picture field.
Result<std::string> encoded_picture(const CommentField& field) {
  if (ascii_iequals(field.name, kCoverArt)) return encode_base64(field.picture->data);
  auto structure = render_flac_picture(*field.picture);
  if (!structure) return unexpected(std::move(structure).error());
  return encode_base64(*structure);
}

class StructureWriter {
 public:
  StructureWriter(std::string_view vendor, size_t count, size_t size_hint) : out_(size_hint) {
    if (vendor.size() > kMaxLength || count > kMaxCommentFields) too_large_ = true;
    out_.u32le(static_cast<uint32_t>(vendor.size()));
    out_.chars(vendor);
    out_.u32le(static_cast<uint32_t>(count));
  }

  // One field: its name, "=" and its value, or its whole text alone.
  void field(std::string_view name, std::string_view value, bool unnamed = false) {
    const uint64_t length = unnamed ? value.size() : name.size() + 1 + value.size();
    if (length > kMaxLength) {
      too_large_ = true;
      return;
    }
    out_.u32le(static_cast<uint32_t>(length));
    if (!unnamed) {
      out_.chars(name);
      out_.u8('=');
    }
    out_.chars(value);
  }

  Result<std::vector<uint8_t>> take() && {
    if (too_large_) return unexpected(Error::too_much_data());
    return std::move(out_).take();
  }

 private:
  ByteWriter out_;
  bool too_large_ = false;
};

// The length of the base64 text of `size` bytes, with its padding.
uint64_t base64_size(uint64_t size) noexcept {
  return (size + 2) / 3 * 4;
}

}  // namespace

uint64_t VorbisComments::structure_size(PictureHome home,
                                        std::string_view vendor_if_none) const noexcept {
  const std::string_view vendor = vendor_ ? std::string_view(*vendor_) : vendor_if_none;
  uint64_t size = 4 + vendor.size() + 4;
  for (const CommentField& field : fields_) {
    uint64_t value = field.value.size();
    if (field.picture && field.value.empty()) {
      value = base64_size(ascii_iequals(field.name, kCoverArt) ? field.picture->data.size()
                                                               : flac_picture_size(*field.picture));
    }
    size += 4 + (field.unnamed ? 0 : field.name.size() + 1) + value;
  }
  if (home == PictureHome::Fields) {
    for (const FlacPicture& picture : block_pictures_) {
      size += 4 + kMetadataBlockPicture.size() + 1 + base64_size(flac_picture_size(picture));
    }
  }
  return size;
}

Result<std::vector<uint8_t>> VorbisComments::render(const WriteOptions&) const {
  return render_structure(picture_home_, {});
}

Result<std::vector<uint8_t>> VorbisComments::render_structure(
    PictureHome home, std::string_view vendor_if_none) const {
  const bool pictures_as_fields = home == PictureHome::Fields;
  const size_t count = fields_.size() + (pictures_as_fields ? block_pictures_.size() : 0);
  const std::string_view vendor = vendor_ ? std::string_view(*vendor_) : vendor_if_none;
  size_t size_hint = 8 + vendor.size();
  for (const CommentField& field : fields_) size_hint += 5 + field.name.size() + field.value.size();
  StructureWriter out(vendor, count, size_hint);
  for (const CommentField& field : fields_) {
    if (field.picture && field.value.empty()) {
      auto encoded = encoded_picture(field);
      if (!encoded) return unexpected(std::move(encoded).error());
      out.field(field.name, *encoded);
    } else {
      out.field(field.name, field.value, field.unnamed);
    }
  }
  if (pictures_as_fields) {
    for (const FlacPicture& picture : block_pictures_) {
      auto structure = render_flac_picture(picture);
      if (!structure) return unexpected(std::move(structure).error());
      out.field(kMetadataBlockPicture, encode_base64(*structure));
    }
  }
  return std::move(out).take();
}

}  // namespace tagsmith::engine
