/*
 * Converts Latin-1 and UTF-16 to UTF-8 and UTF-8 to Latin-1, and checks or repairs UTF-8. Bad
 * input does not fail a conversion: it becomes U+FFFD or, on the way to Latin-1, the caller's
 * substitute. Decoded code points are written by append_utf8, and UTF-8 input is stepped through
 * by valid_sequence_length, so these two decide what counts as valid.
 */
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence at text[i], or 0 if it is invalid.
size_t valid_sequence_length(std::string_view text, size_t i) noexcept {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Four leads narrow the range of the second byte: E0 and F0 raise its lower end to shut out
  // overlong forms, ED lowers its upper end to shut out surrogates, and F4 does so to stop at
  // U+10FFFF. ED A0 80, which would be U+D800, therefore gives 0.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this must be known before the following
  // bytes are read.
  if (i + length > text.size()) return 0;
  const uint8_t second = byte(i + 1);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The caller makes sure that i + 1 is inside the bytes.
uint16_t unit_at(std::span<const uint8_t> bytes, size_t i, Utf16Order order) noexcept {
  return order == Utf16Order::LittleEndian ? static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))
                                           : static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
}

}  // namespace

void append_utf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example, U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (size_t i = 0; i < text.size();) {
    const size_t n = valid_sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const size_t n = valid_sequence_length(text, i);
    if (n == 0) {
      append_utf8(out, kReplacement);
      // Moves on by one byte only, so that valid text right after a bad byte is kept. E2 82 41
      // gives two U+FFFD and then "A".
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string utf8_to_latin1(std::string_view text, char unmappable) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = valid_sequence_length(text, i);
    const auto lead = static_cast<uint8_t>(text[i]);
    if (n == 1) {
      out += text[i];
    } else if (n == 2 && lead <= 0xC3) {  // U+0080 to U+00FF
      // C3 A9 gives (3 << 6) | 0x29, which is E9.
      out += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3F));
    } else {
      out += unmappable;
    }
    // A valid character that does not fit costs one substitute however long it is, while invalid
    // input costs one for each bad byte.
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string latin1_to_utf8(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) append_utf8(out, b);
  return out;
}

std::string utf16_to_utf8(std::span<const uint8_t> bytes, Utf16Order order) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint16_t unit = unit_at(bytes, i, order);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const uint16_t next = unit_at(bytes, i + 2, order);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra step of 2 and the
        // loop's own pass over both units.
        append_utf8(out, 0x10000 + ((uint32_t{unit} - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, unit);  // unpaired surrogates turn into U+FFFD here
  }
  // The loop takes whole pairs of bytes, so one byte is left here when the length is odd.
  if (i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

std::string utf16_bom_to_utf8(std::span<const uint8_t> bytes, Utf16Order fallback) {
  if (bytes.size() >= 2) {
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
      return utf16_to_utf8(bytes.subspan(2), Utf16Order::LittleEndian);
    }
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
      return utf16_to_utf8(bytes.subspan(2), Utf16Order::BigEndian);
    }
  }
  return utf16_to_utf8(bytes, fallback);
}

}  // namespace tagsmith::engine
