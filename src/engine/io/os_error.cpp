#include "engine/io/os_error.h"

#include <string.h>

#include <array>

#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

// strerror_r comes in two shapes (XSI returns int, GNU returns char*); these
// overloads pick the description out of whichever one the C library declares.
[[maybe_unused]] const char* description_of(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* description_of(const char* result, const char*) {
  return result;
}

}  // namespace

std::string os_error_text(int error_number) {
  std::array<char, 256> buffer{};
  const char* description =
      description_of(strerror_r(error_number, buffer.data(), buffer.size()), buffer.data());
  std::string text = description ? sanitize_utf8(description) : "Unknown error";
  text += " (os error ";
  text += std::to_string(error_number);
  text += ")";
  return text;
}

}  // namespace tagsmith::engine
