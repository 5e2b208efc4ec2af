// The JavaScript form of an Error, and throwing it into an environment.
#pragma once

#include <node_api.h>

#include <string>

#include "binding/error.h"

namespace tagsmith::binding {

// An Error carrying the host's status for a failed host call.
inline Error host_error(napi_status status, std::string reason) {
  return Error{status_from_code(static_cast<int>(status)), std::move(reason)};
}

// A new JavaScript Error whose `message` is the reason and whose `code` is
// the status name. A host failure here is not reported further: the value
// is then whatever the host gave (undefined at worst).
napi_value to_js_error(napi_env env, Error error) noexcept;

// Throws the error into the environment. An exception already pending wins:
// it is thrown again and the error is discarded, so an exception raised by
// JavaScript code during the failed step reaches the caller unchanged.
void throw_error(napi_env env, Error error) noexcept;

}  // namespace tagsmith::binding
