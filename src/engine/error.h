// The engine's error: one kind at a time, with the complete text a caller may
// show after its own prefix ("Failed to write audio file: <text>").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "engine/file_type.h"

namespace tagsmith::engine {

enum class ErrorKind {
  UnknownFormat,       // the format of the data could not be determined
  TooMuchData,         // a size would need an abnormally large amount of data
  SizeMismatch,        // a stored size does not fit the item it describes
  BadData,             // a format reader found malformed data
  EncodeFailed,        // a format writer could not encode the data
  NotAPicture,         // picture data is not a picture
  UnsupportedPicture,  // a picture the format cannot hold
  UnsupportedTag,      // a tag type the file's format does not support
  FakeTag,             // a tag was expected but the data is not one
  TextDecode,          // text could not be decoded
  BadTimestamp,        // a timestamp is invalid
  Id3v2,               // an ID3v2 tag problem
  Mp4Atom,             // an MP4 atom is invalid
  OggPage,             // an Ogg page problem
  Utf8,                // bytes are not valid UTF-8
  Io,                  // an input/output error
  Alloc,               // memory could not be reserved
};

class Error {
 public:
  Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  ErrorKind kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }

  static Error unknown_format();
  static Error too_much_data();
  static Error size_mismatch();
  // "<FileType>: <description>", or the description alone without a file type.
  static Error bad_data(std::optional<FileType> type, std::string_view description);
  static Error encode_failed(std::optional<FileType> type, std::string_view description);
  static Error not_a_picture();
  static Error unsupported_picture();
  static Error unsupported_tag();
  static Error fake_tag();
  static Error text_decode(std::string_view detail);
  static Error bad_timestamp(std::string_view detail);
  static Error id3v2(std::string_view text);
  static Error mp4_atom(std::string_view detail);
  static Error ogg_page(std::string_view text);
  static Error invalid_utf8(size_t bad_length, size_t index);
  static Error incomplete_utf8(size_t index);
  // An operating-system error: "<description> (os error <n>)".
  static Error os(int error_number);
  // A fixed message of the input/output layer ("failed to fill whole buffer", ...).
  static Error io(std::string_view message);
  static Error alloc_capacity_overflow();
  static Error alloc_failed();

 private:
  ErrorKind kind_;
  std::string text_;
};

template <class T>
using Result = Expected<T, Error>;

// The input/output layer's fixed messages.
inline constexpr std::string_view kUnexpectedEof = "failed to fill whole buffer";
inline constexpr std::string_view kWriteZero = "failed to write whole buffer";
inline constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";
inline constexpr std::string_view kNegativeSeek =
    "invalid seek to a negative or overflowing position";

}  // namespace tagsmith::engine
