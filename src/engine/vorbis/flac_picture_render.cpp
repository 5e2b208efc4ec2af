/*
 * Turns a generic picture into the FLAC picture structure and serialises it as big-endian 32-bit
 * fields with the two texts among them. flac_picture_from fills the structure; the head renderer
 * checks the lengths and writes everything up to the image bytes. The full renderer appends those
 * bytes to that head, so both forms share one layout and one length check.
 */
#include <limits>

#include "engine/io/byte_writer.h"
#include "engine/vorbis/flac_picture.h"
#include "engine/vorbis/image_dimensions.h"

namespace tagsmith::engine {
namespace {

// Type, two lengths, width, height, depth, colours and the data length.
constexpr uint64_t kFixedFieldsSize = 8 * 4;

}  // namespace

uint64_t flac_picture_size(const FlacPicture& picture) noexcept {
  return kFixedFieldsSize + picture.mime.size() + picture.description.size() + picture.data.size();
}

Result<std::vector<uint8_t>> render_flac_picture(const FlacPicture& picture) {
  auto head = render_flac_picture_head(picture);
  if (!head) return head;
  ByteWriter out(std::move(*head), picture.data.size());
  out.bytes(picture.data);
  return std::move(out).take();
}

Result<std::vector<uint8_t>> render_flac_picture_head(const FlacPicture& picture) {
  constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();
  // Checked before the casts to uint32_t below, which would silently drop high bits: a length of
  // 2^32 + 5 would be stored as 5.
  if (picture.mime.size() > kMaxLength || picture.description.size() > kMaxLength ||
      picture.data.size() > kMaxLength) {
    return unexpected(Error::too_much_data());
  }
  // The full size less the image bytes: with MIME type image/png and no description, 32 + 9 = 41.
  ByteWriter out(static_cast<size_t>(flac_picture_size(picture) - picture.data.size()));
  out.u32be(picture.type_code);
  out.u32be(static_cast<uint32_t>(picture.mime.size()));
  out.chars(picture.mime);
  out.u32be(static_cast<uint32_t>(picture.description.size()));
  out.chars(picture.description);
  out.u32be(picture.width);
  out.u32be(picture.height);
  out.u32be(picture.colour_depth);
  out.u32be(picture.indexed_colours);
  // Counts bytes this buffer does not hold, so a caller using the head alone must append exactly
  // this many.
  out.u32be(static_cast<uint32_t>(picture.data.size()));
  return std::move(out).take();
}

FlacPicture flac_picture_from(Picture picture) {
  FlacPicture stored;
  stored.type_code = picture.type_code;
  if (picture.mime) stored.mime = std::string(picture.mime->name());
  stored.description = std::move(picture.description).value_or(std::string());
  // Must run before picture.data is moved from below, since the headers are read from those bytes.
  if (const auto dimensions = image_dimensions(picture.data)) {
    stored.width = dimensions->width;
    stored.height = dimensions->height;
    stored.colour_depth = dimensions->colour_depth;
    stored.indexed_colours = dimensions->indexed_colours;
  }
  stored.data = std::move(picture.data);
  return stored;
}

}  // namespace tagsmith::engine
