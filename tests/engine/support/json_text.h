// JSON strings and arrays of strings for the tests that hand data to the
// Python tools or compare with what they print: as Python's
// json.dumps(..., ensure_ascii=False) writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::engine::testing {

inline std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

inline std::string json_array(const std::vector<std::string>& texts) {
  std::string line = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) line += ", ";
    line += json_string(texts[i]);
  }
  return line + "]";
}

}  // namespace tagsmith::engine::testing
