// Text of an operating-system error: the system's description of the error
// number, then " (os error <n>)". Invalid UTF-8 in the description is replaced.
#pragma once

#include <string>

namespace tagsmith::engine {

std::string os_error_text(int error_number);

}  // namespace tagsmith::engine
