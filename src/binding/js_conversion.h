// The conversions of the call dispatch, as one customisation point:
// JsConversion<T>::from_js turns an argument into T, JsConversion<T>::to_js
// turns an operation's result into a JavaScript value. The binding layer
// provides text, unsigned numbers, buffers, optional results and "nothing";
// the records provide their own specialisations, and may read a field by
// another of the binding's conversions (text without NUL, say).
#pragma once

#include <node_api.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/buffer_bytes.h"
#include "binding/error.h"
#include "binding/js_error.h"
#include "binding/values.h"

namespace tagsmith::binding {

template <class T>
struct JsConversion;

template <class T>
Result<T> from_js_value(napi_env env, napi_value value) {
  return JsConversion<T>::from_js(env, value);
}

template <class T>
Result<napi_value> to_js_value(napi_env env, T value) {
  return JsConversion<T>::to_js(env, std::move(value));
}

// The result of operations that give nothing: undefined.
struct Nothing {};

template <>
struct JsConversion<Nothing> {
  static Result<napi_value> to_js(napi_env env, Nothing) {
    napi_value value = nullptr;
    if (napi_status status = napi_get_undefined(env, &value); status != napi_ok) {
      return unexpected(host_error(status, "Failed to create napi undefined value"));
    }
    return value;
  }
};

template <>
struct JsConversion<std::string> {
  static Result<std::string> from_js(napi_env env, napi_value value) {
    return text_from_js(env, value);
  }
  static Result<napi_value> to_js(napi_env env, const std::string& text) {
    return text_to_js(env, text);
  }
};

template <>
struct JsConversion<uint32_t> {
  static Result<uint32_t> from_js(napi_env env, napi_value value) {
    return uint32_from_js(env, value);
  }
  static Result<napi_value> to_js(napi_env env, uint32_t number) {
    return uint32_to_js(env, number);
  }
};

template <>
struct JsConversion<BufferBytes> {
  static Result<BufferBytes> from_js(napi_env env, napi_value value) {
    return buffer_from_js(env, value);
  }
  static Result<napi_value> to_js(napi_env env, BufferBytes bytes) {
    return buffer_to_js(env, std::move(bytes));
  }
};

// An optional result: the value when present, null when absent.
template <class T>
struct JsConversion<std::optional<T>> {
  static Result<napi_value> to_js(napi_env env, std::optional<T> value) {
    if (value) return JsConversion<T>::to_js(env, std::move(*value));
    napi_value null = nullptr;
    if (napi_status status = napi_get_null(env, &null); status != napi_ok) {
      return unexpected(host_error(status, "Failed to convert an absent value into null"));
    }
    return null;
  }
};

// A list: an array on both sides, elements converted in order.
template <class T>
struct JsConversion<std::vector<T>> {
  static Result<std::vector<T>> from_js(napi_env env, napi_value value) {
    return list_from_js<T>(env, value, &from_js_value<T>);
  }
  static Result<napi_value> to_js(napi_env env, std::vector<T> list) {
    return list_to_js(env, std::move(list), &to_js_value<T>);
  }
};

// Reads the optional field `field` of a record: absent when undefined, else
// converted by `convert(env, value) -> Result<T>`. A failure of the read or
// of the conversion gets the suffix " on <record>.<field>".
template <class T, class Convert>
Result<std::optional<T>> optional_field_from_js(napi_env env, napi_value object,
                                                std::string_view record, std::string_view field,
                                                Convert convert) {
  auto present = get_present_property(env, object, field);
  if (!present) return unexpected(with_field_suffix(std::move(present).error(), record, field));
  if (!*present) return std::optional<T>();
  Result<T> value = convert(env, **present);
  if (!value) return unexpected(with_field_suffix(std::move(value).error(), record, field));
  return std::optional<T>(std::move(value).value());
}

// The same, converted as T by its JsConversion.
template <class T>
Result<std::optional<T>> optional_field_from_js(napi_env env, napi_value object,
                                                std::string_view record, std::string_view field) {
  return optional_field_from_js<T>(env, object, record, field, &from_js_value<T>);
}

// Builds a new record object field by field, in the order the fields are
// given. The values are made one by one and the properties defined together
// (napi_define_properties, one host call for a whole record), as the plain
// data properties that napi_set_property would make: writable, enumerable
// and configurable, in the same order. The first failure ends the building:
// later fields are not converted, and finish() gives that failure.
class ObjectBuilder {
 public:
  explicit ObjectBuilder(napi_env env) : env_(env), object_(new_object(env)) {}

  // `name` must outlive the builder (a string literal).
  template <class T>
  ObjectBuilder& field(const char* name, T value) {
    if (object_) add(name, to_js_value<T>(env_, std::move(value)));
    return *this;
  }

  // An absent value sets nothing: the property does not exist at all.
  template <class T>
  ObjectBuilder& optional_field(const char* name, std::optional<T> value) {
    if (value) field<T>(name, std::move(*value));
    return *this;
  }

  Result<napi_value> finish();

 private:
  // More fields than any record has; a longer record is defined in parts.
  static constexpr size_t kBatch = 12;

  void add(const char* name, Result<napi_value> value);
  // Defines the collected properties; when the host refuses, sets them one
  // by one to find the one it refuses and report it as setting would.
  void define_pending();

  napi_env env_;
  Result<napi_value> object_;
  std::array<napi_property_descriptor, kBatch> pending_{};
  size_t pending_count_ = 0;
};

}  // namespace tagsmith::binding
