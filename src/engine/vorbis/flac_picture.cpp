/*
 * Reads the picture structure front to back and converts it to the generic picture. Both parse
 * functions share the field parsing, which returns the image data as a span into the input; they
 * differ in whether that span is then copied or sliced from shared memory. The two conversions
 * likewise share the other fields and differ in copying or moving the data.
 */
#include "engine/vorbis/flac_picture.h"

#include "engine/io/byte_reader.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

// A 32-bit big-endian length and that many bytes, or nothing if they are not there.
std::optional<std::span<const uint8_t>> length_prefixed(ByteReader& reader) {
  const uint32_t length = reader.u32be();
  // Covers two failures: a length field that is itself cut short, and a length larger than what
  // remains.
  if (reader.overrun() || !reader.has(length)) return std::nullopt;
  return reader.bytes(length);
}

std::string as_text(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Parses everything but the picture data, and gives where the data is.
Result<std::span<const uint8_t>> parse_picture_fields(std::span<const uint8_t> bytes,
                                                      FlacPicture& picture) {
  ByteReader reader(bytes);
  picture.type_code = reader.u32be();
  const auto mime = length_prefixed(reader);
  if (!mime) return unexpected(Error::not_a_picture());
  picture.mime = as_text(*mime);
  const auto description = length_prefixed(reader);
  if (!description) return unexpected(Error::not_a_picture());
  picture.description = as_text(*description);
  // These four numbers have no check of their own; the overrun test in length_prefixed follows
  // them.
  picture.width = reader.u32be();
  picture.height = reader.u32be();
  picture.colour_depth = reader.u32be();
  picture.indexed_colours = reader.u32be();
  const auto data = length_prefixed(reader);
  if (!data) return unexpected(Error::not_a_picture());
  return *data;
}

}  // namespace

namespace {

Picture picture_without_data(const FlacPicture& stored) {
  Picture picture;
  picture.type_code = stored.type_code;
  if (!stored.mime.empty()) picture.mime = MimeType::parse(stored.mime);
  // Parsing keeps the description's bytes as stored; they are sanitized only here, on conversion.
  if (!stored.description.empty()) picture.description = sanitize_utf8(stored.description);
  return picture;
}

}  // namespace

Picture FlacPicture::to_picture() const {
  Picture picture = picture_without_data(*this);
  picture.data = data;
  return picture;
}

// Only the image data is moved; the text fields are still read through a const reference.
Picture FlacPicture::into_picture() && {
  Picture picture = picture_without_data(*this);
  picture.data = std::move(data);
  return picture;
}

Result<FlacPicture> parse_flac_picture(std::span<const uint8_t> bytes) {
  FlacPicture picture;
  auto data = parse_picture_fields(bytes, picture);
  if (!data) return unexpected(std::move(data).error());
  picture.data = SharedBytes::copy_of(*data);
  return picture;
}

Result<FlacPicture> parse_flac_picture_sharing(const SharedBytes& bytes) {
  FlacPicture picture;
  auto data = parse_picture_fields(bytes, picture);
  if (!data) return unexpected(std::move(data).error());
  // The span lies inside `bytes`, so the pointer difference is the data's offset. With a 10-byte
  // MIME type and no description it is 4 + 4 + 10 + 4 + 16 + 4 = 42.
  picture.data = bytes.slice(static_cast<size_t>(data->data() - bytes.data()), data->size());
  return picture;
}

}  // namespace tagsmith::engine
