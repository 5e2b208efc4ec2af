// Names the type of a piece of data by a MIME name, from the signature at its
// start: what a picture's bytes really are, whatever the caller called them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tagsmith::sniff {

// What a recognised format is; it plays no part in the choice.
enum class Kind { Executable, Book, Image, Video, Audio, Font, Document, Archive, Text };

struct Recogniser {
  std::string_view mime;
  Kind kind;
  // Whether the data starts as the format's published signature says. Reads
  // only within the data and never fails.
  bool (*accepts)(std::span<const uint8_t> data) noexcept;
};

// Every recogniser in the order they are tried. Where tests overlap, the
// more specific format comes first (EPUB and the office formats before ZIP
// and the compound file; a DLL is an executable that says it is a library).
std::span<const Recogniser> recognisers() noexcept;

// The MIME name of the first recogniser that accepts the data; none for
// empty or unrecognised data. The data is only read.
std::optional<std::string_view> mime_type_of(std::span<const uint8_t> data) noexcept;

}  // namespace tagsmith::sniff
