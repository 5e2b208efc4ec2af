// The module's error record: a status and a reason. Plain values, created
// where a failure is found and consumed by to_js_error or throw_error
// (js_error.h) on a JavaScript thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "binding/status.h"
#include "common/expected.h"

namespace tagsmith::binding {

struct Error {
  Status status = Status::GenericFailure;
  std::string reason;
};

template <class T>
using Result = Expected<T, Error>;

// A failure of the module's own operations: always GenericFailure.
inline Error operation_error(std::string reason) {
  return Error{Status::GenericFailure, std::move(reason)};
}

// The failure of a record's field: the reason gains " on <record>.<field>",
// the status is kept.
inline Error with_field_suffix(Error error, std::string_view record, std::string_view field) {
  error.reason.append(" on ").append(record).append(".").append(field);
  return error;
}

}  // namespace tagsmith::binding
