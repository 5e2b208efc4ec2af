/*
 * Turns an Error into a JavaScript exception. throw_error() first looks for an exception that is
 * already there and builds a new one with to_js_error() only when it finds none.
 */
#include "binding/js_error.h"

namespace tagsmith::binding {
namespace {

napi_value new_string(napi_env env, std::string_view text) noexcept {
  napi_value value = nullptr;
  napi_create_string_utf8(env, text.data(), text.size(), &value);
  return value;
}

}  // namespace

napi_value to_js_error(napi_env env, Error error) noexcept {
  napi_value code = new_string(env, status_name(error.status));
  napi_value message = new_string(env, error.reason);
  napi_value result = nullptr;
  // The message is required, while a null code is still passed on, since the host treats the code
  // as optional.
  if (message == nullptr || napi_create_error(env, code, message, &result) != napi_ok ||
      result == nullptr) {
    napi_get_undefined(env, &result);
  }
  return result;
}

void throw_error(napi_env env, Error error) noexcept {
  if (error.status == Status::PendingException) return;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok) {
    napi_fatal_error("throw_error", NAPI_AUTO_LENGTH, "cannot ask for a pending exception",
                     NAPI_AUTO_LENGTH);
  }
  if (pending) {
    napi_value exception = nullptr;
    // The exception has to be taken out first: napi_throw refuses to run while one is pending.
    if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) {
      napi_fatal_error("throw_error", NAPI_AUTO_LENGTH, "cannot take the pending exception",
                       NAPI_AUTO_LENGTH);
    }
    napi_throw(env, exception);
    return;
  }
  napi_throw(env, to_js_error(env, std::move(error)));
}

}  // namespace tagsmith::binding
