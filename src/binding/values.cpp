/*
 * Moves text, whole numbers, object properties and array elements between JavaScript and native
 * code through Node-API. A failing host call comes back as an Error in the Result, built from the
 * host's status and a message that names the step, so a caller tests the Result before using the
 * value. Property reads and writes first turn the name into a JavaScript string key. When an
 * argument has the wrong type, the message shows the value, and exceptions raised while showing it
 * are dropped on the way. Nothing is kept between calls, and the handles returned live only as
 * long as the handle scope they were created in.
 */
#include "binding/values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "binding/js_error.h"

namespace tagsmith::binding {
namespace {

// Adds the space and the backquotes itself, so `text` comes without a trailing space: "Failed to
// get property with field" and "id" give "Failed to get property with field `id`".
std::string with_name(std::string_view text, std::string_view name) {
  std::string message(text);
  message.append(" `").append(name).append("`");
  return message;
}

// The key is built from pointer and length, so `name` need not end in a NUL, as it would have to
// for napi_get_named_property.
Result<napi_value> property_key(napi_env env, std::string_view name) {
  napi_value key = nullptr;
  if (napi_status status = napi_create_string_utf8(env, name.data(), name.size(), &key);
      status != napi_ok) {
    return unexpected(host_error(status, with_name("Failed to create property key with", name)));
  }
  return key;
}

// The raw UTF-8 bytes of a JavaScript string, or nothing for other values.
std::optional<std::string> string_value(napi_env env, napi_value value, napi_status& status) {
  // With a null buffer the host only reports the length in bytes, without the terminator. A value
  // that is not a string fails here, and `status` tells the caller why.
  size_t length = 0;
  status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status != napi_ok) return std::nullopt;
  // The host writes a terminating NUL and counts it in the buffer size; without the extra byte it
  // would cut off the end of the text. The four bytes of "abcd" need a buffer of five.
  std::string text(length + 1, '\0');
  status = napi_get_value_string_utf8(env, value, text.data(), text.size(), &length);
  if (status != napi_ok) return std::nullopt;
  // Drops the terminator again, so the result holds exactly the string's bytes, including NULs
  // inside it.
  text.resize(length);
  return text;
}

std::string_view type_name(napi_valuetype type) {
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    case napi_bigint: return "BigInt";
  }
  // The switch has no default, so a compiler can warn about an enumerator left out; this line
  // serves values outside the enumeration.
  return "Unknown";
}

// The value's text by the host's String() conversion, when it has one.
std::optional<std::string> coerced_text(napi_env env, napi_value value) {
  // The conversion throws for a Symbol and can run the script's own toString for an object, so a
  // failure may leave an exception pending that the caller has to clear.
  napi_value text = nullptr;
  if (napi_coerce_to_string(env, value, &text) != napi_ok) return std::nullopt;
  napi_status status = napi_ok;
  return string_value(env, text, status);
}

// Drops an exception that showing a value raised (a throwing toJSON, a
// circular object): the message about the value is what matters.
void clear_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

std::optional<std::string> json_text(napi_env env, napi_value value) {
  napi_value global = nullptr;
  napi_value json = nullptr;
  napi_value stringify = nullptr;
  napi_value result = nullptr;
  // The chain stops at the first step that fails, so a later call never gets a null handle. `json`
  // is passed as the receiver, as in JSON.stringify(value).
  if (napi_get_global(env, &global) != napi_ok ||
      napi_get_named_property(env, global, "JSON", &json) != napi_ok ||
      napi_get_named_property(env, json, "stringify", &stringify) != napi_ok ||
      napi_call_function(env, json, stringify, 1, &value, &result) != napi_ok) {
    clear_exception(env);
    return std::nullopt;
  }
  // JSON.stringify gives undefined when, for example, toJSON returns undefined; the conversion
  // turns that into the text "undefined" instead of failing.
  auto text = coerced_text(env, result);
  if (!text) clear_exception(env);
  return text;
}

std::string function_name(napi_env env, napi_value function) {
  napi_value name = nullptr;
  napi_status status = napi_ok;
  std::optional<std::string> text;
  // Reading the name can run a getter that throws, hence the clearing below. A name that is empty
  // or was replaced by something other than a string ends up as "anonymous".
  if (napi_get_named_property(env, function, "name", &name) == napi_ok) {
    text = string_value(env, name, status);
  } else {
    clear_exception(env);
  }
  return text && !text->empty() ? *text : std::string("anonymous");
}

}  // namespace

Result<napi_value> get_property(napi_env env, napi_value object, std::string_view name) {
  auto key = property_key(env, name);
  if (!key) return key;
  napi_value value = nullptr;
  if (napi_status status = napi_get_property(env, object, *key, &value); status != napi_ok) {
    return unexpected(host_error(status, with_name("Failed to get property with field", name)));
  }
  return value;
}

Result<std::optional<napi_value>> get_present_property(napi_env env, napi_value object,
                                                       std::string_view name) {
  auto value = get_property(env, object, name);
  if (!value) return unexpected(std::move(value).error());
  napi_valuetype type = napi_undefined;
  if (napi_status status = napi_typeof(env, *value, &type); status != napi_ok) {
    return unexpected(host_error(status, ""));
  }
  // A missing property and one set to undefined look the same here, and both give an empty
  // optional. Null counts as present and is handed on.
  if (type == napi_undefined) return std::optional<napi_value>();
  return std::optional<napi_value>(*value);
}

Result<std::string> text_from_js(napi_env env, napi_value value) {
  napi_status status = napi_ok;
  if (auto text = string_value(env, value, status)) return std::move(*text);
  std::string message = "Failed to convert JavaScript value `";
  // `status` still holds the failure of the string read, because describing the value does not
  // touch it. For the number 5 the message reads "Failed to convert JavaScript value `5` into a
  // text string".
  message.append(describe_value(env, value)).append("` into a text string");
  return unexpected(host_error(status, std::move(message)));
}

Result<std::string> text_without_nul_from_js(napi_env env, napi_value value) {
  auto text = text_from_js(env, value);
  // The text keeps its full length, so the search also finds a NUL in the middle, where a C string
  // would end unnoticed.
  if (text && text->find('\0') != std::string::npos) {
    return unexpected(Error{Status::InvalidArg, "Text contained an unexpected NUL character"});
  }
  return text;
}

Result<uint32_t> uint32_from_js(napi_env env, napi_value value) {
  // Read as a double, not by napi_get_value_uint32, which wraps -1 to
  // 4294967295 and cuts 1.5 to 1.
  double number = 0;
  if (napi_status status = napi_get_value_double(env, value, &number); status != napi_ok) {
    napi_valuetype type = napi_undefined;
    const std::string_view shown =
        napi_typeof(env, value, &type) == napi_ok ? type_name(type) : "Unknown";
    std::string message = "Failed to convert JavaScript value of type ";
    message.append(shown).append(" into native type uint32_t");
    return unexpected(host_error(status, std::move(message)));
  }
  constexpr double kLargest = std::numeric_limits<uint32_t>::max();
  // NaN fails every comparison, so it fails here too.
  if (!(number >= 0 && number <= kLargest && std::trunc(number) == number)) {
    std::string message = "Failed to convert JavaScript number `";
    message.append(describe_value(env, value))
        .append("` into native type uint32_t: not a whole number from 0 to 4294967295");
    return unexpected(Error{Status::InvalidArg, std::move(message)});
  }
  return static_cast<uint32_t>(number);
}

Result<void> expect_record_object(napi_env env, napi_value value, std::string_view record) {
  napi_valuetype type = napi_undefined;
  if (napi_status status = napi_typeof(env, value, &type); status != napi_ok) {
    return unexpected(host_error(status, ""));
  }
  bool is_array = false;
  // The host reports an array as an object too, so it needs the second test. Null and functions
  // have types of their own and go straight to the error.
  if (type == napi_object) {
    if (napi_status status = napi_is_array(env, value, &is_array); status != napi_ok) {
      return unexpected(host_error(status, "Failed to check given napi value is array"));
    }
    if (!is_array) return {};
  }
  std::string message = "Failed to convert JavaScript value of type ";
  // `is_array` can be true only for an object, so other values are named by their type, and an
  // array reads "Array" instead of "Object".
  message.append(is_array ? "Array" : type_name(type))
      .append(" into record `")
      .append(record)
      .append("`");
  return unexpected(Error{Status::ObjectExpected, std::move(message)});
}

Result<uint32_t> array_length(napi_env env, napi_value value) {
  bool is_array = false;
  if (napi_status status = napi_is_array(env, value, &is_array); status != napi_ok) {
    return unexpected(host_error(status, "Failed to check given napi value is array"));
  }
  if (!is_array) return unexpected(Error{Status::InvalidArg, "Given napi value is not an array"});
  uint32_t length = 0;
  if (napi_status status = napi_get_array_length(env, value, &length); status != napi_ok) {
    return unexpected(host_error(status, "Failed to get Array length"));
  }
  return length;
}

// An index past the end is no error: the element is then undefined, as in JavaScript.
Result<napi_value> get_element(napi_env env, napi_value array, uint32_t index) {
  napi_value element = nullptr;
  if (napi_status status = napi_get_element(env, array, index, &element); status != napi_ok) {
    return unexpected(
        host_error(status, with_name("Failed to get element with index", std::to_string(index))));
  }
  return element;
}

Result<napi_value> new_object(napi_env env) {
  napi_value object = nullptr;
  if (napi_status status = napi_create_object(env, &object); status != napi_ok) {
    return unexpected(host_error(status, "Failed to create napi Object"));
  }
  return object;
}

Result<void> set_property(napi_env env, napi_value object, std::string_view name,
                          napi_value value) {
  auto key = property_key(env, name);
  if (!key) return unexpected(std::move(key).error());
  if (napi_status status = napi_set_property(env, object, *key, value); status != napi_ok) {
    return unexpected(host_error(status, with_name("Failed to set property with field", name)));
  }
  return {};
}

Result<napi_value> text_to_js(napi_env env, std::string_view text) {
  // ASCII is the same text in Latin-1, which the host copies without
  // decoding.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  napi_value value = nullptr;
  if (napi_status status = ascii ? napi_create_string_latin1(env, text.data(), text.size(), &value)
                                 : napi_create_string_utf8(env, text.data(), text.size(), &value);
      status != napi_ok) {
    return unexpected(
        host_error(status, "Failed to convert native string into a JavaScript string"));
  }
  return value;
}

Result<napi_value> uint32_to_js(napi_env env, uint32_t number) {
  napi_value value = nullptr;
  if (napi_status status = napi_create_uint32(env, number, &value); status != napi_ok) {
    return unexpected(
        host_error(status, "Failed to convert native uint32_t into a JavaScript number"));
  }
  return value;
}

// The array starts with its length set and its slots empty; a slot that is never set reads as
// undefined.
Result<napi_value> new_array(napi_env env, size_t length) {
  napi_value array = nullptr;
  if (napi_status status = napi_create_array_with_length(env, length, &array); status != napi_ok) {
    return unexpected(host_error(status, "Failed to create napi Array"));
  }
  return array;
}

Result<void> set_element(napi_env env, napi_value array, uint32_t index, napi_value value) {
  if (napi_status status = napi_set_element(env, array, index, value); status != napi_ok) {
    return unexpected(
        host_error(status, with_name("Failed to set element with index", std::to_string(index))));
  }
  return {};
}

std::string describe_value(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "Unknown";
  switch (type) {
    case napi_function: return "function " + function_name(env, value) + "(..) ";
    case napi_object: {
      // This can run script code through toJSON or getters. An object that cannot be shown as
      // JSON, such as a circular one, is described as plain "Object".
      auto text = json_text(env, value);
      return text ? "Object " + *text : std::string("Object");
    }
    case napi_boolean:
    case napi_number: {
      auto text = coerced_text(env, value);
      return text ? *text : std::string(type_name(type));
    }
    case napi_undefined:
    case napi_null:
    // A string is described by its type alone, so its content does not end up in an error message.
    case napi_string:
    case napi_symbol:
    case napi_external: return std::string(type_name(type));
    case napi_bigint: break;
  }
  return "Unknown";
}

}  // namespace tagsmith::binding
