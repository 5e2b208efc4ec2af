/*
 * Builds the engine's errors, each a kind paired with a finished message. Some factories have a
 * fixed text, others put a prefix before the caller's detail, and a few pass the caller's text on
 * as it is. Callers wrap the result in unexpected().
 */
#include "engine/error.h"

#include "engine/io/os_error.h"

namespace tagsmith::engine {
namespace {

// Without a type the description stands alone, as when check_plan reports a plan that is out of
// order; with one, the type's name and a colon come first.
std::string with_file_type(std::optional<FileType> type, std::string_view description) {
  if (!type) return std::string(description);
  std::string text(file_type_name(*type));
  text += ": ";
  text += description;
  return text;
}

}  // namespace

Error Error::unknown_format() {
  return {ErrorKind::UnknownFormat, "No format could be determined from the provided file"};
}
// ApeTag::render returns this both for too many items and for a total size that ape_size_field
// gives no value for.
Error Error::too_much_data() {
  return {ErrorKind::TooMuchData, "Attempted to read/write an abnormally large amount of data"};
}
Error Error::size_mismatch() {
  return {ErrorKind::SizeMismatch,
          "Encountered an invalid item size, either too big or too small to be valid"};
}
Error Error::bad_data(std::optional<FileType> type, std::string_view description) {
  return {ErrorKind::BadData, with_file_type(type, description)};
}
Error Error::encode_failed(std::optional<FileType> type, std::string_view description) {
  return {ErrorKind::EncodeFailed, with_file_type(type, description)};
}
Error Error::not_a_picture() {
  return {ErrorKind::NotAPicture, "Picture: Encountered invalid data"};
}
Error Error::unsupported_picture() {
  return {ErrorKind::UnsupportedPicture, "Picture: attempted to write an unsupported picture"};
}
Error Error::unsupported_tag() {
  return {ErrorKind::UnsupportedTag,
          "Attempted to write a tag to a format that does not support it"};
}
Error Error::fake_tag() {
  return {ErrorKind::FakeTag, "Reading: Expected a tag, found invalid data"};
}
Error Error::text_decode(std::string_view detail) {
  return {ErrorKind::TextDecode, "Text decoding: " + std::string(detail)};
}
Error Error::bad_timestamp(std::string_view detail) {
  return {ErrorKind::BadTimestamp, "Encountered an invalid timestamp: " + std::string(detail)};
}
Error Error::id3v2(std::string_view text) {
  return {ErrorKind::Id3v2, "ID3v2: " + std::string(text)};
}
Error Error::mp4_atom(std::string_view detail) {
  return {ErrorKind::Mp4Atom, "MP4 Atom: " + std::string(detail)};
}
// Adds no prefix, unlike the ID3v2 and MP4 factories, so the text must make sense by itself.
Error Error::ogg_page(std::string_view text) {
  return {ErrorKind::OggPage, std::string(text)};
}
// A length of 1 at index 5 reads "invalid utf-8 sequence of 1 bytes from index 5"; the plural is
// fixed.
Error Error::invalid_utf8(size_t bad_length, size_t index) {
  return {ErrorKind::Utf8, "invalid utf-8 sequence of " + std::to_string(bad_length) +
                               " bytes from index " + std::to_string(index)};
}
Error Error::incomplete_utf8(size_t index) {
  return {ErrorKind::Utf8, "incomplete utf-8 byte sequence from index " + std::to_string(index)};
}
Error Error::os(int error_number) {
  return {ErrorKind::Io, os_error_text(error_number)};
}
// Shares its kind with os(), so only the message tells a failed system call from a condition such
// as the early end of data that read_at reports.
Error Error::io(std::string_view message) {
  return {ErrorKind::Io, std::string(message)};
}
// For a size refused before allocating: apply_plan_to_bytes returns it where reserve() would throw
// std::length_error.
Error Error::alloc_capacity_overflow() {
  return {ErrorKind::Alloc,
          "memory allocation failed because the computed capacity exceeded the collection's "
          "maximum"};
}
Error Error::alloc_failed() {
  return {ErrorKind::Alloc,
          "memory allocation failed because the memory allocator returned an error"};
}

}  // namespace tagsmith::engine
