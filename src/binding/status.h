// The status of an Error: the host's result codes 0 to 22 by name, and
// Unknown for any other code. JavaScript sees the name as the error's `code`.
#pragma once

#include <cstdint>
#include <string_view>

namespace tagsmith::binding {

enum class Status : uint8_t {
  Ok,
  InvalidArg,
  ObjectExpected,
  StringExpected,
  NameExpected,
  FunctionExpected,
  NumberExpected,
  BooleanExpected,
  ArrayExpected,
  GenericFailure,
  PendingException,
  Cancelled,
  EscapeCalledTwice,
  HandleScopeMismatch,
  CallbackScopeMismatch,
  QueueFull,
  Closing,
  BigintExpected,
  DateExpected,
  ArrayBufferExpected,
  DetachableArraybufferExpected,
  WouldDeadlock,
  NoExternalBuffersAllowed,
  Unknown,
};

// Codes 0 to 22 give the status of the same number, every other code Unknown.
Status status_from_code(int code) noexcept;

std::string_view status_name(Status status) noexcept;

}  // namespace tagsmith::binding
