// The generic conversions between JavaScript values and native values that
// every record shares: reading a property and its presence, text, unsigned
// numbers and lists, and making new objects, arrays, strings and numbers.
// Every host call is checked; a failure keeps the host's status.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"

namespace tagsmith::binding {

// The value of property `name`. undefined and null are refused by the host.
Result<napi_value> get_property(napi_env env, napi_value object, std::string_view name);

// The property when it is present: undefined (which is also what a missing
// property reads as) is absent; every other value, null included, is present.
Result<std::optional<napi_value>> get_present_property(napi_env env, napi_value object,
                                                       std::string_view name);

// A JavaScript string as UTF-8 text. Any other value fails with the host's
// status and a message that shows the value.
Result<std::string> text_from_js(napi_env env, napi_value value);

// As text_from_js, and a string holding U+0000 fails with InvalidArg: some
// tag formats end a text at its first NUL and others keep it whole, so such
// a text would read back differently by the file it was written to.
Result<std::string> text_without_nul_from_js(napi_env env, napi_value value);

// An unsigned 32-bit integer: a number that is whole and from 0 to
// 4294967295 (-0 is 0). Another number (negative, fractional, NaN, infinite,
// too large) fails with InvalidArg instead of being wrapped or cut, a value
// that is no number with the host's status.
Result<uint32_t> uint32_from_js(napi_env env, napi_value value);

// Succeeds when the value is an object that is neither an array nor a
// function: the JavaScript form of a record. Anything else fails with
// ObjectExpected and a message that names the value's type and `record`.
Result<void> expect_record_object(napi_env env, napi_value value, std::string_view record);

// The length of an array, after checking that the value is one.
Result<uint32_t> array_length(napi_env env, napi_value value);
Result<napi_value> get_element(napi_env env, napi_value array, uint32_t index);

// Every element converted by `convert(env, element) -> Result<T>`, from
// index 0 upward; the first failure ends the list with that error.
template <class T, class Convert>
Result<std::vector<T>> list_from_js(napi_env env, napi_value value, Convert convert) {
  auto length = array_length(env, value);
  if (!length) return unexpected(std::move(length).error());
  std::vector<T> list;
  list.reserve(*length);
  for (uint32_t index = 0; index < *length; ++index) {
    auto element = get_element(env, value, index);
    if (!element) return unexpected(std::move(element).error());
    Result<T> converted = convert(env, *element);
    if (!converted) return unexpected(std::move(converted).error());
    list.push_back(std::move(converted).value());
  }
  return list;
}

Result<napi_value> new_object(napi_env env);
Result<void> set_property(napi_env env, napi_value object, std::string_view name, napi_value value);
Result<napi_value> text_to_js(napi_env env, std::string_view text);
Result<napi_value> uint32_to_js(napi_env env, uint32_t number);
Result<napi_value> new_array(napi_env env, size_t length);
Result<void> set_element(napi_env env, napi_value array, uint32_t index, napi_value value);

// Every element made by `convert(env, element) -> Result<napi_value>` into
// a new array of the final length.
template <class T, class Convert>
Result<napi_value> list_to_js(napi_env env, std::vector<T> list, Convert convert) {
  auto array = new_array(env, list.size());
  if (!array) return array;
  for (size_t index = 0; index < list.size(); ++index) {
    auto element = convert(env, std::move(list[index]));
    if (!element) return element;
    auto set = set_element(env, *array, static_cast<uint32_t>(index), *element);
    if (!set) return unexpected(std::move(set).error());
  }
  return array;
}

// How a value is shown in the message of a failed text conversion:
// "function <name>(..) ", "Object <JSON text>", the string form of a
// boolean or number, or the type name.
std::string describe_value(napi_env env, napi_value value);

}  // namespace tagsmith::binding
