// Text conversions into UTF-8, the only encoding the engine hands out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tagsmith::engine {

// Copies the text, replacing every invalid UTF-8 sequence with U+FFFD.
std::string sanitize_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text) noexcept;

std::string latin1_to_utf8(std::span<const uint8_t> bytes);

enum class Utf16Order { LittleEndian, BigEndian };

// Decodes UTF-16 in the given byte order; unpaired surrogates and a trailing
// odd byte become U+FFFD.
std::string utf16_to_utf8(std::span<const uint8_t> bytes, Utf16Order order);

// Decodes UTF-16 that may begin with a byte-order mark; without one the text
// is read in `fallback` order. The mark itself is not part of the text.
std::string utf16_bom_to_utf8(std::span<const uint8_t> bytes,
                              Utf16Order fallback = Utf16Order::LittleEndian);

// Encodes UTF-8 text in Latin-1, for fields that can hold nothing else (ID3v1
// fields, ID3v2 MIME types): a character past U+00FF, or an invalid
// sequence, becomes `unmappable`.
std::string utf8_to_latin1(std::string_view text, char unmappable = '?');

// Appends the UTF-8 form of one code point (U+FFFD for an invalid one).
void append_utf8(std::string& out, uint32_t code_point);

}  // namespace tagsmith::engine
