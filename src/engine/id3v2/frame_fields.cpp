/*
 * Turns the content bytes of one frame into the FrameFields variant. decode_fields picks a kind
 * from the layout ID and passes one ByteReader to the matching helper, which reads the fields in
 * stored order, each read starting where the previous one ended. All helpers start with the
 * encoding byte, and the decoder made from it reads the strings that follow; plain URL frames have
 * no such byte and bypass the reader. The text, user text and comment helpers also draw on a value
 * budget that the caller passes by reference, so what one frame uses is gone for the next.
 */
#include "engine/id3v2/frame_fields.h"

#include <algorithm>

#include <string>

#include "engine/id3v2/text_decoder.h"
#include "engine/io/byte_reader.h"
#include "engine/text/ascii.h"

namespace tagsmith::engine::id3v2 {
namespace {

Error too_short() {
  return Error::id3v2("Frame isn't long enough to extract the necessary information");
}

// "Invalid frame language found: [255, 0, 0] (expected 3 ascii characters)".
Error bad_language(std::span<const uint8_t> code) {
  std::string text = "Invalid frame language found: [";
  for (size_t i = 0; i < code.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(code[i]);
  }
  return Error::id3v2(text + "] (expected 3 ascii characters)");
}

// Reads the encoding byte and makes the decoder for the frame's strings.
Result<TextDecoder> read_encoding(ByteReader& reader, uint8_t major) {
  const uint8_t byte = reader.u8();
  // The byte means nothing until this check passes, so empty content is reported as too short and
  // not as a bad encoding.
  if (reader.overrun()) return unexpected(too_short());
  auto encoding = text_encoding_from_byte(byte, major);
  if (!encoding) return unexpected(std::move(encoding).error());
  return TextDecoder(*encoding);
}

// Every frame keeps its first value even once the tag's budget is spent, so
// that one frame of separators (a size that swallowed the padding) does not
// hide the frames after it; that adds at most one value per frame.
std::vector<std::string> read_values(TextDecoder& decoder, ByteReader& reader,
                                     size_t& value_budget) {
  // With a budget of 0 the decoder is still asked for one value, and the subtraction below then
  // takes min(0, 1) = 0, which keeps the unsigned budget from wrapping round.
  auto values = decoder.values(reader.rest(), std::max<size_t>(value_budget, 1));
  value_budget -= std::min(value_budget, values.size());
  return values;
}

Result<FrameFields> text_fields(ByteReader& reader, uint8_t major, size_t& value_budget) {
  auto decoder = read_encoding(reader, major);
  if (!decoder) return unexpected(std::move(decoder).error());
  return TextFields{read_values(*decoder, reader, value_budget)};
}

Result<FrameFields> user_text_fields(ByteReader& reader, uint8_t major, size_t& value_budget) {
  auto decoder = read_encoding(reader, major);
  if (!decoder) return unexpected(std::move(decoder).error());
  UserTextFields fields;
  // The description has to be read first, because read_values takes everything that remains.
  fields.description = decoder->terminated(reader);
  fields.values = read_values(*decoder, reader, value_budget);
  return fields;
}

Result<FrameFields> comment_fields(ByteReader& reader, uint8_t major, ParsingMode mode,
                                   size_t& value_budget) {
  auto decoder = read_encoding(reader, major);
  if (!decoder) return unexpected(std::move(decoder).error());
  const auto language = reader.bytes(3);
  if (reader.overrun()) return unexpected(too_short());
  if (mode == ParsingMode::Strict) {
    for (uint8_t c : language) {
      // Only the top bit is tested, so zero bytes and control characters pass: [0, 0, 0] is
      // accepted even in strict mode, while [255, 0, 0] fails on its first byte.
      if (c >= 0x80) return unexpected(bad_language(language));
    }
  }
  CommentFields fields;
  fields.language = latin1_to_utf8(language);
  fields.description = decoder->terminated(reader);
  fields.values = read_values(*decoder, reader, value_budget);
  return fields;
}

Result<FrameFields> user_url_fields(ByteReader& reader, uint8_t major) {
  auto decoder = read_encoding(reader, major);
  if (!decoder) return unexpected(std::move(decoder).error());
  UserUrlFields fields;
  fields.description = decoder->terminated(reader);
  // The encoding byte applies to the description alone; the URL is read as Latin-1 whatever that
  // byte says.
  fields.url = latin1_until_nul(reader.rest());
  return fields;
}

// The MIME type that an ID3v2.2 image format names.
Result<std::string> pic_format_mime(std::string_view format) {
  if (ascii_iequals(format, "JPG")) return std::string("image/jpeg");
  if (ascii_iequals(format, "PNG")) return std::string("image/png");
  return unexpected(Error::id3v2(
      "Picture: Found unexpected format \"" +
      latin1_to_utf8({reinterpret_cast<const uint8_t*>(format.data()), format.size()}) + "\""));
}

Result<FrameFields> picture_fields(ByteReader& reader, uint8_t major) {
  auto decoder = read_encoding(reader, major);
  if (!decoder) return unexpected(std::move(decoder).error());
  PictureFields fields;
  if (major == 2) {
    fields.image_format = std::string(reader.chars(3));
    // Checked before the format is looked up, so a cut-off frame gives the length error and not an
    // unexpected format.
    if (reader.overrun()) return unexpected(too_short());
    auto mime = pic_format_mime(fields.image_format);
    if (!mime) return unexpected(std::move(mime).error());
    fields.mime = std::move(*mime);
  } else {
    // The MIME type is Latin-1 even when the encoding byte selects another encoding for the
    // description.
    fields.mime = TextDecoder(TextEncoding::Latin1).terminated(reader);
  }
  fields.picture_type = reader.u8();
  if (reader.overrun()) return unexpected(too_short());
  fields.description = decoder->terminated(reader);
  // The image is not copied: Frame::picture_data slices the content from this offset. In ID3v2.3,
  // a Latin-1 frame with "image/png" and an empty description gives 1 + 10 + 1 + 1 = 13.
  fields.data_offset = reader.position();
  return fields;
}

}  // namespace

// The exact IDs must be tested before the prefixes, or TXXX would be taken for a plain text frame
// and WXXX for a plain URL.
FrameKind frame_kind(std::string_view id) noexcept {
  if (id == "TXXX") return FrameKind::UserText;
  if (id == "WXXX") return FrameKind::UserUrl;
  if (id == "COMM") return FrameKind::Comment;
  if (id == "APIC") return FrameKind::Picture;
  if (id == "IPLS") return FrameKind::Text;  // a list of texts, ID3v2.4's TIPL
  if (id.starts_with('T')) return FrameKind::Text;
  if (id.starts_with('W')) return FrameKind::Url;
  return FrameKind::Other;
}

Result<FrameFields> decode_fields(std::string_view layout_id, std::span<const uint8_t> content,
                                  uint8_t major, ParsingMode mode, size_t& value_budget) {
  ByteReader reader(content);
  switch (frame_kind(layout_id)) {
    case FrameKind::Text: return text_fields(reader, major, value_budget);
    case FrameKind::UserText: return user_text_fields(reader, major, value_budget);
    case FrameKind::Comment: return comment_fields(reader, major, mode, value_budget);
    case FrameKind::Url: return UrlFields{latin1_until_nul(content)};
    case FrameKind::UserUrl: return user_url_fields(reader, major);
    case FrameKind::Picture: return picture_fields(reader, major);
    // The variant stays in its empty monostate, which is a success and not an error.
    case FrameKind::Other: return FrameFields{};
  }
  return FrameFields{};
}

}  // namespace tagsmith::engine::id3v2
