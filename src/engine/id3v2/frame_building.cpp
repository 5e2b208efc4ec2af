/*
 * Builds complete ID3v2.4 frames from plain values. Each builder first turns its input into the
 * form that can be stored, then writes the body behind an encoding byte, and passes body and
 * fields to made_frame. Cleaning comes before writing because the same strings become the frame's
 * fields, which must match the bytes. keep_terminator works afterwards on a finished text frame
 * and replaces its body.
 */
#include "engine/id3v2/frame_building.h"

#include <utility>

#include "engine/id3v2/text_decoder.h"
#include "engine/io/byte_writer.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine::id3v2 {
namespace {

constexpr uint8_t kUtf8 = static_cast<uint8_t>(TextEncoding::Utf8);

// The texts as they are stored, so that the fields say what the bytes hold.
std::vector<std::string> valid_utf8(std::vector<std::string> texts) {
  for (std::string& text : texts) {
    if (!is_valid_utf8(text)) text = sanitize_utf8(text);
  }
  return texts;
}

// Values in UTF-8, one NUL between each two. Readers take a NUL at the very
// end for the end of the last value, so when that value is empty (and not
// the only one) one more NUL keeps it.
void write_values(ByteWriter& out, const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out.u8(0);
    out.chars(values[i]);
  }
  // {"a", ""} is stored as a, NUL, NUL, and {"a", "b"} as a, NUL, b. A single empty value adds no
  // bytes.
  if (values.size() > 1 && values.back().empty()) out.u8(0);
}

void write_terminated(ByteWriter& out, std::string_view text) {
  out.chars(text);
  out.u8(0);
}

// With no flags there is no header extension, compression or unsynchronisation, so raw body,
// stored data and content are all the same bytes. A change to one must be made to all three.
Frame made_frame(std::string_view id, ByteWriter&& content, FrameFields fields) {
  Frame frame;
  frame.stored_id = std::string(id);
  frame.id = frame.stored_id;
  frame.major = 4;
  frame.content = SharedBytes::adopt(std::move(content).take());
  frame.raw = frame.content;
  frame.stored_data = frame.content;
  frame.fields = std::move(fields);
  return frame;
}

}  // namespace

Frame text_frame(std::string_view id, std::vector<std::string> values) {
  values = valid_utf8(std::move(values));
  ByteWriter out;
  out.u8(kUtf8);
  write_values(out, values);
  return made_frame(id, std::move(out), TextFields{std::move(values)});
}

void keep_terminator(const Frame& stored, Frame& made) {
  const auto* old_text = std::get_if<TextFields>(&stored.fields);
  const auto* new_text = std::get_if<TextFields>(&made.fields);
  if (!old_text || !new_text || old_text->values.size() != 1 || new_text->values.size() != 1 ||
      new_text->values.front().empty() || stored.state != FrameState::Decoded ||
      stored.major != 4 || !stored.stored_data) {
    return;
  }
  const std::span<const uint8_t> old_bytes = stored.stored_data->span();
  const std::span<const uint8_t> new_bytes = made.content.span();
  // Both bodies must start with the UTF-8 encoding byte, and only the stored one may end in NUL,
  // so a terminator is never doubled. Replacing 03 "Old" 00 by "New" turns the four new bytes 03
  // "New" into five, the stored length.
  if (old_bytes.size() < 2 || old_bytes.front() != kUtf8 || old_bytes.back() != 0 ||
      new_bytes.empty() || new_bytes.front() != kUtf8 || new_bytes.back() == 0) {
    return;
  }
  ByteWriter out(new_bytes.size() + 1);
  out.bytes(new_bytes);
  out.u8(0);
  made.content = SharedBytes::adopt(std::move(out).take());
  made.raw = made.content;
  made.stored_data = made.content;
}

Frame user_text_frame(std::string description, std::vector<std::string> values) {
  description = sanitize_utf8(description);
  values = valid_utf8(std::move(values));
  ByteWriter out;
  out.u8(kUtf8);
  write_terminated(out, description);
  write_values(out, values);
  return made_frame("TXXX", std::move(out),
                    UserTextFields{std::move(description), std::move(values)});
}

Frame comment_frame(std::string language, std::string description,
                    std::vector<std::string> values) {
  std::string code = utf8_to_latin1(language);
  // The language field has exactly three bytes and no terminator, so any other length would shift
  // the description: "en" becomes "en " and "english" becomes "eng". The field is then read back
  // from these bytes.
  code.resize(3, ' ');
  language = latin1_to_utf8({reinterpret_cast<const uint8_t*>(code.data()), code.size()});
  description = sanitize_utf8(description);
  values = valid_utf8(std::move(values));
  ByteWriter out;
  out.u8(kUtf8);
  for (char c : code) out.u8(static_cast<uint8_t>(c));
  write_terminated(out, description);
  write_values(out, values);
  return made_frame("COMM", std::move(out),
                    CommentFields{std::move(language), std::move(description), std::move(values)});
}

Frame picture_frame(const Picture& picture) {
  const std::string mime = picture.mime ? utf8_to_latin1(picture.mime->name()) : std::string();
  PictureFields fields;
  fields.mime = latin1_to_utf8({reinterpret_cast<const uint8_t*>(mime.data()), mime.size()});
  // A bare cast would turn 300 into 44, a different picture type; here it becomes 0.
  fields.picture_type = picture.type_code <= 0xFF ? static_cast<uint8_t>(picture.type_code) : 0;
  fields.description = sanitize_utf8(picture.description.value_or(std::string()));

  // The 4 counts the encoding byte, the type byte and two NULs: "image/png" and "Cover" give 9 + 5
  // + 4 = 18 bytes.
  ByteWriter out(mime.size() + fields.description.size() + 4);
  out.u8(kUtf8);
  write_terminated(out, mime);
  out.u8(fields.picture_type);
  write_terminated(out, fields.description);
  // Taken before the writer is moved away. The image starts where the content ends, though it is
  // held separately, so whoever writes the frame must put image_after_content right behind the
  // content.
  fields.data_offset = out.size();
  Frame frame = made_frame("APIC", std::move(out), std::move(fields));
  frame.image_after_content = picture.data;
  return frame;
}

}  // namespace tagsmith::engine::id3v2
