// Text formats, recognised as the web's MIME sniffing rules do: after any
// leading white space, a known opening, compared without regard to ASCII
// case.
#include "sniff/signatures.h"

namespace tagsmith::sniff {
namespace {

bool is_white_space(uint8_t c) noexcept {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The data after a UTF-8 byte order mark and white space.
Bytes after_white_space(Bytes data) noexcept {
  if (starts_with(data, "\xEF\xBB\xBF")) data = data.subspan(3);
  size_t start = 0;
  while (start < data.size() && is_white_space(data[start])) ++start;
  return data.subspan(start);
}

uint8_t ascii_upper(uint8_t c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c;
}

// Whether the data starts with the upper-case pattern, in any ASCII case.
bool starts_with_any_case(Bytes data, std::string_view upper) noexcept {
  if (data.size() < upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (ascii_upper(data[i]) != static_cast<uint8_t>(upper[i])) return false;
  }
  return true;
}

}  // namespace

bool is_html(Bytes data) noexcept {
  // Each opening must be followed by a space or ">", so that "<BRAND" is no
  // "<BR" and "<ASIDE" no "<A".
  static constexpr std::string_view kOpenings[] = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
      "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
      "<!--",
  };
  const Bytes text = after_white_space(data);
  for (std::string_view opening : kOpenings) {
    if (starts_with_any_case(text, opening) && text.size() > opening.size() &&
        (text[opening.size()] == ' ' || text[opening.size()] == '>')) {
      return true;
    }
  }
  return false;
}

bool is_xml(Bytes data) noexcept {
  return starts_with(after_white_space(data), "<?xml");
}

// An interpreter line: "#!" and an absolute path, perhaps after a space.
bool is_shell_script(Bytes data) noexcept {
  return starts_with(data, "#!/") || starts_with(data, "#! /");
}

}  // namespace tagsmith::sniff
