/*
 * Turns a host result code into a Status and a Status into its name, both by position, so the enum
 * and the name table must keep the same order.
 */
#include "binding/status.h"

#include <array>

namespace tagsmith::binding {
namespace {

// Indexed by the enum's numeric value, so a new status needs its entry at the same place.
constexpr std::array<std::string_view, 24> kStatusNames{
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
    "Unknown",
};

}  // namespace

Status status_from_code(int code) noexcept {
  // Both ends are checked: -1 and 23 each give Unknown, while 22 still casts to
  // NoExternalBuffersAllowed.
  if (code < 0 || code > static_cast<int>(Status::NoExternalBuffersAllowed)) return Status::Unknown;
  return static_cast<Status>(code);
}

std::string_view status_name(Status status) noexcept {
  return kStatusNames[static_cast<size_t>(status)];
}

}  // namespace tagsmith::binding
